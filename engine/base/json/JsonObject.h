// The base of objects that keep the JSON object they were loaded with and read their options from it on demand.
#pragma once

#include "engine/base/json/Value.h"

namespace Fendrel {

class JsonObject {
public:
    JsonObject() = default;
    explicit JsonObject(mvnjson::value members) : json(std::move(members)) {}
    virtual ~JsonObject() = default;

    int getInt(std::string_view key, int fallback) const { return json.getInt(key, fallback); }
    float getFloat(std::string_view key, float fallback) const { return json.getFloat(key, fallback); }
    bool getBool(std::string_view key, bool fallback) const { return json.getBool(key, fallback); }

protected:
    mvnjson::value json = mvnjson::value(mvnjson::Kind::Object);
};

} // namespace Fendrel
