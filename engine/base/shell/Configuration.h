// The user's settings that outlive the host's run: "config.json" in the content folder. GUI thread.
#pragma once

#include "engine/base/json/JsonObject.h"
#include "engine/base/json/Serializable.h"

#include <string>
#include <string_view>

namespace Fendrel {

class Configuration : public JsonObject, public Serializable {
public:
    /// Starts empty when the file is missing or malformed.
    explicit Configuration(std::string path);
    /// Saves.
    ~Configuration() override;
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    /// On failure the configuration is empty, and `mvnjson::lastError` has the reason.
    bool load(const std::string& file);
    /// A failure leaves the old file as it was.
    bool saveToFile(const std::string& file) const;
    using Serializable::saveToFile;
    /// Writes the configuration's own file, where that can be written.
    void save() const;

    std::string getString(std::string_view key, std::string_view fallback = {}) const;

    void setProperty(std::string_view key, std::string_view text);
    void setInt(std::string_view key, int number);
    void setFloat(std::string_view key, float number);
    void setBool(std::string_view key, bool flag);

    void getState(mvnjson::value& out) override;
    /// Refuses anything but an object.
    bool setState(const mvnjson::value& state) override;
    using Serializable::setState;

private:
    std::string path;
};

/// The configuration of a content folder, shared by all plug-ins of the process and freed with the singletons. A
/// missing file is created. Null when the folder cannot be examined.
Configuration* getConfiguration(const std::string& contentFolder);

} // namespace Fendrel
