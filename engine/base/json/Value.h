// The JSON value of all content, settings, presets and states, with the typed readers that make untrusted documents
// safe to read. Any number of threads may read one value; changing it needs it alone.
#pragma once

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mvnjson {

class value;
using array = std::vector<value>;
/// Members are held, iterated and written in ascending byte order of their keys.
using object = std::map<std::string, value, std::less<>>;

/// A text with a decimal point reads as a Number, one without as an Integer.
enum class Kind : std::int32_t { Null, Boolean, Number, Integer, String, Array, Object };

class value {
public:
    value() noexcept = default;
    /// That kind with its empty payload.
    explicit value(Kind kind);

    /// A bool makes a Boolean, a float or double a Number, any other arithmetic type an Integer.
    template <typename T>
    requires std::is_arithmetic_v<T> value(T scalar)
    noexcept {
        if constexpr (std::same_as<T, bool>) {
            heldKind = Kind::Boolean;
            payload.boolean = scalar;
        } else if constexpr (std::floating_point<T>) {
            heldKind = Kind::Number;
            payload.number = static_cast<double>(scalar);
        } else {
            heldKind = Kind::Integer;
            payload.integer = static_cast<std::int64_t>(scalar);
        }
    }
    value(const char* text);
    value(std::string_view text);
    value(std::string text);
    value(array elements);
    value(object members);

    value(const value& other);
    value(value&& other) noexcept : heldKind(other.heldKind), payload(other.payload) { other.heldKind = Kind::Null; }
    /// Taken by value, so a value may be assigned one of its own members.
    value& operator=(value other) noexcept;
    ~value() {
        if (heldKind >= Kind::String)
            freePayload();
    }

    /// Same kind and same content: 1 and 1.0 differ.
    bool operator==(const value& other) const;

    // Kind tests. They are exact: an Integer is not a Number.

    Kind kind() const { return heldKind; }
    bool is(Kind kind) const { return heldKind == kind; }
    bool isNull() const { return is(Kind::Null); }
    bool isBool() const { return is(Kind::Boolean); }
    bool isNumber() const { return is(Kind::Number); }
    bool isInteger() const { return is(Kind::Integer); }
    bool isString() const { return is(Kind::String); }
    bool isArray() const { return is(Kind::Array); }
    bool isObject() const { return is(Kind::Object); }
    /// A Number or an Integer.
    bool isNumeric() const { return isNumber() || isInteger(); }

    // Typed readers. Number and Integer convert into each other (towards zero, held within the target's range); any
    // other kind, and NaN, gives the fallback. `asInt` keeps the low 32 bits of an Integer.

    bool asBool(bool fallback = false) const;
    int asInt(int fallback = 0) const;
    std::int64_t asInt64(std::int64_t fallback = 0) const;
    float asFloat(float fallback = 0.0f) const;
    double asDouble(double fallback = 0.0) const;
    std::string asString(std::string_view fallback = {}) const;
    /// Empty for any other kind.
    const array& asArray() const;
    const object& asObject() const;

    // Members and elements. On a value of the wrong kind every one of them is absent.

    /// The member, or a shared null value.
    const value& get(std::string_view key) const;
    /// The element, or a shared null value.
    const value& at(std::size_t index) const;
    /// The member, or null when it is absent.
    const value* find(std::string_view key) const;
    value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    bool hasStringMember(std::string_view key) const { return get(key).isString(); }

    bool getBool(std::string_view key, bool fallback = false) const { return get(key).asBool(fallback); }
    int getInt(std::string_view key, int fallback = 0) const { return get(key).asInt(fallback); }
    std::int64_t getInt64(std::string_view key, std::int64_t fallback = 0) const { return get(key).asInt64(fallback); }
    float getFloat(std::string_view key, float fallback = 0.0f) const { return get(key).asFloat(fallback); }
    double getDouble(std::string_view key, double fallback = 0.0) const { return get(key).asDouble(fallback); }
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    const array& getArray(std::string_view key) const { return get(key).asArray(); }
    const object& getObject(std::string_view key) const { return get(key).asObject(); }

    /// Reads a member into a variable, whose present value is the fallback.
    void read(std::string_view key, bool& target) const { target = getBool(key, target); }
    void read(std::string_view key, int& target) const { target = getInt(key, target); }
    void read(std::string_view key, std::int64_t& target) const { target = getInt64(key, target); }
    void read(std::string_view key, float& target) const { target = getFloat(key, target); }
    void read(std::string_view key, double& target) const { target = getDouble(key, target); }
    void read(std::string_view key, std::string& target) const;

    // Editing. A value of another kind first becomes an empty one of the kind that is asked for.

    std::string& editString();
    array& editArray();
    object& editObject();
    /// The member, made null when it is new. For writing only: `get` reads without adding.
    value& operator[](std::string_view key);
    void append(value element);
    /// Removes a member, if this is an object that has it.
    void erase(std::string_view key);

    // Writing.

    /// A scalar as JSON has it, a string's own bytes, or the word "array" or "object".
    std::string to_str() const;
    /// The JSON text: arrays on one line, objects one member to a line, numbers with at most eight decimals.
    std::string serialize() const;
    void serialize(std::ostream& stream) const;

private:
    friend class Writer;

    union Payload {
        std::int64_t integer = 0;
        bool boolean;
        double number;
        std::string* text;
        array* elements;
        object* members;
    };

    void freePayload() noexcept;

    Kind heldKind = Kind::Null;
    Payload payload{};
};

std::ostream& operator<<(std::ostream& stream, const value& json);

} // namespace mvnjson
