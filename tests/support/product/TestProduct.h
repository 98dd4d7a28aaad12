// The whole product over a content folder of the test's own, in this process, under the development host.
#pragma once

#include "plugins/product/Tarvo.h"
#include "tests/support/Desktop.h"
#include "tests/support/Signals.h"
#include "tests/support/script/Scripts.h"
#include "tests/support/storage/Archives.h"
#include "tools/host/Plugin.h"

namespace Testing {

/// The main content of a stereo effect called "Test" with the id "TEST". Its one preset holds a gain module "gain" at
/// 0 dB, which its one host parameter, with the id "level", drives. The instrument's default level is unity gain.
class TestContent {
public:
    TestContent();

    /// Lays the members of a JSON object over the plug-in description.
    void describe(std::string_view members);
    /// Adds or replaces a file, such as "parameters.json" or "scripts/main.js".
    void write(const std::string& name, std::string_view bytes) { files[name] = bytes; }
    /// Writes "presets/" + `name`. "Init.mvnp" is the one that loads first.
    void writePreset(const std::string& name, std::string_view members) { write("presets/" + name, state(members)); }

    /// The state of an instrument that has the members of this JSON object, such as "fxs" and "mods", and no others.
    static std::string state(std::string_view members);
    /// The same for one that holds the gain module at this value.
    static std::string gainState(float level);
    /// The record of "level" in "parameters.json".
    static std::string levelParameter();

    FileTree getFiles() const { return {files.begin(), files.end()}; }

private:
    std::map<std::string, std::string> files;
};

/// Change `content`, `settings` and `parts`, then call `start`. It holds the clock, so it cannot be used together with
/// a `TestShell`.
class TestProduct {
public:
    /// Writes the content as the folder "data.mvnz" and opens a plug-in, in place of the one before.
    void start();
    /// Opens a plug-in over whatever is in `folder` now.
    std::unique_ptr<Host::Plugin> instantiate();
    static Mvn::Tarvo& engineOf(const Host::Plugin& plugin);

    Mvn::Tarvo& engine() const { return engineOf(*host); }
    /// The text of the code's value or of its error.
    std::string evaluate(std::string_view code) const { return Testing::evaluate(*engine().getContext(), code); }
    void expectScripts(std::initializer_list<ScriptCase> cases) const;
    /// The left output for the same signal on every input.
    Signal render(const Signal& input) const { return host->process(Host::Audio{input})[0]; }

    MessageLog boxes;
    GuiTime time;
    /// The product's content folder, which is also the user's.
    TemporaryFolder folder;
    TestContent content;
    Host::Settings settings;
    Mvn::ProductParts parts = Mvn::Tarvo::getParts();
    std::unique_ptr<Host::Plugin> host;
};

} // namespace Testing
