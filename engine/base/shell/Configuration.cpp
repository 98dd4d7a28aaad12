/*
 * Keeps settings as one json object that is read from a file on construction and written back on
 * destruction. Reading and writing both pass a check on links first. The getters and setters work
 * on the object in memory, so a change reaches the disk only with a save. `getConfiguration`
 * shares one instance per path through a registry that is itself a singleton of the process.
 */
#include "engine/base/shell/Configuration.h"

#include "engine/base/json/Parser.h"
#include "engine/base/process/Executionner.h"
#include "engine/base/process/Registry.h"
#include "platform/os/Files.h"
#include "platform/os/Messages.h"
#include "platform/os/Paths.h"

#include <tuple>

namespace Fendrel {
namespace {

using ConfigurationRegistry = Registry<std::string, std::shared_ptr<Configuration>>;

constexpr const char* kFileNotFound = "File not found";

/// As in the content folders, a link that leads out of the file's folder is followed neither to read nor to write.
bool staysInItsFolder(const std::string& file) {
    const std::filesystem::path path = toPath(file);
    return linksStayBelow(path.parent_path(), path.filename());
}

bool writeInItsFolder(const std::string& file, std::string_view bytes) {
    return staysInItsFolder(file) && writeWholeFile(file, bytes);
}

/// Answers the error text, which is empty on success.
std::string readObject(mvnjson::value& out, const std::string& file) {
    // A file refused for its link gives the same error as one that cannot be read.
    const auto text = staysInItsFolder(file) ? readWholeFile(file) : std::nullopt;
    if (!text)
        return kFileNotFound;
    std::string error = mvnjson::parse(out, *text);
    // Text such as `[1]` parses, but the settings are looked up by key and need an object.
    if (error.empty() && !out.isObject())
        return "File is not a json object";
    return error;
}

} // namespace

Configuration::Configuration(std::string path) : path(std::move(path)) {
    // The parameter hides the member and has been moved from by now, hence `this->`.
    load(this->path);
}

Configuration::~Configuration() {
    save();
}

bool Configuration::load(const std::string& file) {
    const std::string error = readObject(json, file);
    mvnjson::setLastError(error);
    // A failed load drops the earlier settings too, and leaves an empty object that the setters
    // can fill.
    if (!error.empty())
        json = mvnjson::value(mvnjson::Kind::Object);
    return error.empty();
}

bool Configuration::saveToFile(const std::string& file) const {
    const bool written = writeInItsFolder(file, json.serialize());
    if (!written)
        mvnjson::setLastError(kFileNotFound);
    return written;
}

void Configuration::save() const {
    // Without a path the settings live in memory only.
    if (path.empty())
        return;
    // The destructor saves too, and must not throw. A write that merely answers false shows no
    // message.
    try {
        saveToFile(path);
    } catch (const std::exception&) {
        showMessage("Morvane Engine", "Unable to save configuration " + path + "!");
    }
}

std::string Configuration::getString(std::string_view key, std::string_view fallback) const {
    return json.getString(key, fallback);
}

void Configuration::setProperty(std::string_view key, std::string_view text) {
    json[key] = std::string(text);
}

void Configuration::setInt(std::string_view key, int number) {
    json[key] = number;
}

void Configuration::setFloat(std::string_view key, float number) {
    json[key] = number;
}

void Configuration::setBool(std::string_view key, bool flag) {
    json[key] = flag;
}

void Configuration::getState(mvnjson::value& out) {
    out = json;
}

bool Configuration::setState(const mvnjson::value& state) {
    // A refused state leaves the present settings as they were.
    if (!state.isObject())
        return false;
    json = state;
    return true;
}

// Null after an exception. The registry's mutex does nothing, so one thread at a time may call
// this. The registry owns the result: releasing the singletons destroys it, which also saves it.
Configuration* getConfiguration(const std::string& contentFolder) {
    try {
        const std::string path = joinPath(contentFolder, "config.json");
        ConfigurationRegistry& registry = Executionner<ConfigurationRegistry>::get();
        if (!registry.find(path)) {
            // In a folder that cannot be written, the settings still hold for as long as the process runs.
            if (!std::filesystem::exists(toPath(path)))
                std::ignore = writeInItsFolder(path, "{}");
            registry.add(path, std::make_shared<Configuration>(path));
        }
        return registry.find(path).get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace Fendrel
