// A plug-in description held as one JSON object. It is filled on the thread that builds the plug-in, then only read.
#pragma once

#include "engine/base/description/PluginDescription.h"
#include "engine/base/json/Serializable.h"

namespace Fendrel {

class JsonPluginDescription : public PluginDescription, public Serializable {
public:
    JsonPluginDescription() = default;
    /// From a state text. One that does not hold an object leaves every property at its default.
    explicit JsonPluginDescription(const std::string& text) { setState(text); }

    /// Unless one was set: a folder named after vendor and product, below the all-users profile folder.
    std::string getContentFolder() const override;
    void setContentFolder(std::string folder) { contentFolder = std::move(folder); }

    const mvnjson::value& getValue(std::string_view key) const override { return members.get(key); }

    using Serializable::setState;
    void getState(mvnjson::value& out) override { out = members; }
    bool setState(const mvnjson::value& state) override;

protected:
    /// Takes over the other's top-level members, each replacing ours of the same key whole.
    void overlay(const JsonPluginDescription& other);

private:
    std::string contentFolder;
    mvnjson::value members = mvnjson::value(mvnjson::Kind::Object);
};

} // namespace Fendrel
