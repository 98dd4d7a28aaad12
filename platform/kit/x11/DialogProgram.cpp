/*
 * Shows a file dialog by running zenity or kdialog and reading the chosen paths from its standard
 * output. runDialogProgram() prepares a command line for both, takes the first that starts and
 * reads its output in short slices, asking `keepWaiting` between them. Program owns the child
 * process and the pipe, so leaving the function also ends the dialog. Paths are told apart by
 * line, which is why both commands ask for newlines between several files.
 */
#include "platform/kit/x11/DialogProgram.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace Kit::X11 {
namespace {

using Command = std::vector<std::string>;
using Mode = FileDialog::Mode;

/// Absolute or beginning with "./", so that it is never taken for an option.
std::string startPath(const FileDialog& dialog) {
    std::string path = dialog.initialFolder;
    // The folder "music" and the name "a.wav" give "./music/a.wav"; an empty folder gives
    // "./a.wav".
    if (!path.starts_with('/'))
        path.insert(0, "./");
    if (!path.ends_with('/'))
        path += '/';
    return path + dialog.initialName;
}

/// The characters that structure a filter in either program become blanks.
std::string labelOf(const FileDialog::Filter& filter) {
    std::string label = filter.description.empty() ? filter.extension : filter.description;
    std::ranges::replace_if(
        label, [](char c) { return c == '|' || c == '(' || c == ')' || c == '\n'; }, ' ');
    return label;
}

// The extension "wav" gives "*.wav *.WAV". Just the ASCII letters are raised, whatever locale the
// host has set.
std::string patternsOf(const FileDialog::Filter& filter) {
    std::string upper = filter.extension;
    for (char& c : upper)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return "*." + filter.extension + " *." + upper;
}

Command zenityCommand(const FileDialog& dialog) {
    // Values are joined to their options by "=", so a title that begins with a dash is not read as
    // an option.
    Command command{"zenity", "--file-selection", "--title=" + dialog.title, "--filename=" + startPath(dialog)};
    if (dialog.mode == Mode::Save)
        command.insert(command.end(), {"--save", "--confirm-overwrite"});
    else if (dialog.allowMultiple)
        command.insert(command.end(), {"--multiple", "--separator=\n"});
    if (dialog.mode == Mode::Folder)
        command.push_back("--directory");
    else
        for (const auto& filter : dialog.filters)
            command.push_back("--file-filter=" + labelOf(filter) + " | " + patternsOf(filter));
    return command;
}

Command kdialogCommand(const FileDialog& dialog) {
    const char* const action = dialog.mode == Mode::Open   ? "--getopenfilename"
                               : dialog.mode == Mode::Save ? "--getsavefilename"
                                                           : "--getexistingdirectory";
    Command command{"kdialog", "--title=" + dialog.title, action};
    if (dialog.mode == Mode::Open && dialog.allowMultiple)
        command.insert(command.end(), {"--multiple", "--separate-output"});
    // What follows "--" is positional: first the start path, then the filters if there are some.
    command.insert(command.end(), {"--", startPath(dialog)});
    if (dialog.mode != Mode::Folder && !dialog.filters.empty()) {
        // All filters share one argument, with a line for each such as "Audio (*.wav *.WAV)". The
        // reference stays valid because nothing is appended to `command` after it.
        std::string& filters = command.emplace_back();
        for (const auto& filter : dialog.filters)
            filters += (filters.empty() ? "" : "\n") + labelOf(filter) + " (" + patternsOf(filter) + ")";
    }
    return command;
}

/// A running program whose standard output we read. It does not outlive this object.
class Program {
public:
    explicit Program(Command command) {
        int ends[2] = {};
        // Close-on-exec keeps both ends from leaking into started programs; the duplicate made
        // below for standard output does not inherit the flag. If this fails, `id` stays 0 and
        // isStarted() is false.
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        output = ends[0];

        // The pointers lead into `command`, our own copy, which lives until the spawn is over.
        std::vector<char*> arguments;
        for (std::string& argument : command)
            arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        // A host's own copies of system libraries would keep the desktop's program from starting.
        std::vector<char*> environment;
        for (char** variable = environ; *variable; ++variable)
            if (!std::string_view(*variable).starts_with("LD_LIBRARY_PATH="))
                environment.push_back(*variable);
        environment.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        // After a failure the value of `id` is unspecified, so it goes back to the 0 that
        // isStarted() tests.
        if (posix_spawnp(&id, arguments[0], &actions, nullptr, arguments.data(), environment.data()) != 0)
            id = 0;
        posix_spawn_file_actions_destroy(&actions);
        // As long as we held a writing end ourselves, read() would never see the end of the
        // output.
        close(ends[1]);
    }

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    ~Program() {
        // The result 0 means that the program still runs, so it is killed and then reaped. If it
        // has exited already, this first call reaps it.
        if (isStarted() && waitpid(id, nullptr, WNOHANG) == 0) {
            kill(id, SIGKILL);
            while (waitpid(id, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (output >= 0)
            close(output);
    }

    bool isStarted() const { return id != 0; }

    /// Appends what arrives within the time-out. False at the end of the output.
    bool read(std::string& text, int timeoutMs) {
        pollfd pipe{output, POLLIN, 0};
        // A time-out or an interrupted poll is not the end of the output, so the caller simply
        // asks again.
        if (poll(&pipe, 1, timeoutMs) <= 0)
            return true;
        char buffer[4096];
        const ssize_t count = ::read(output, buffer, sizeof buffer);
        if (count > 0)
            text.append(buffer, count);
        return count > 0 || (count < 0 && errno == EINTR);
    }

private:
    pid_t id = 0;
    int output = -1;
};

/// A cancelled dialog prints no path.
std::vector<std::string> pathsIn(const std::string& output) {
    std::vector<std::string> paths;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with('/'))
            paths.push_back(line);
    return paths;
}

} // namespace

std::vector<std::string> runDialogProgram(const FileDialog& dialog, const std::function<bool()>& keepWaiting) {
    std::vector<Command> commands{zenityCommand(dialog), kdialogCommand(dialog)};
    if (std::getenv("KDE_FULL_SESSION"))
        std::ranges::reverse(commands);

    for (const Command& command : commands) {
        Program program(command);
        if (!program.isStarted())
            continue;
        constexpr int kSliceMs = 15;
        std::string output;
        // While nothing arrives a round takes about 15 ms, which makes some 66 calls of
        // `keepWaiting` a second. Returning early destroys `program` and thereby kills the dialog.
        while (program.read(output, kSliceMs))
            if (!keepWaiting())
                return {};
        // The first program that starts settles the result, even an empty one. Otherwise a
        // cancelled dialog would be followed by a second.
        return pathsIn(output);
    }
    throw std::runtime_error("no program for file dialogs is installed");
}

} // namespace Kit::X11
