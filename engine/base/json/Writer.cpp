// The text form of a JSON value. Stored presets and states have exactly this form.
#include "engine/base/json/Value.h"
#include "engine/base/text/Numbers.h"

#include <ostream>

namespace mvnjson {
namespace {

constexpr int kDecimals = 8;

/// The reader turns NaN into 0 and an infinity into the largest finite number, so whatever is written parses again.
std::string numberText(const value& number) {
    // Stripping zeros relies on the fixed decimals: the point stops it, so the zeros of the whole
    // part survive. 100 goes from 100.00000000 to a bare "100." and ends as 100.0.
    std::string text = Fendrel::formatFixed(number.asDouble(0.0), kDecimals);
    text.erase(text.find_last_not_of('0') + 1);
    // Without the zero the text would end in a bare point, which JSON forbids; without the point
    // as well, it would read back as an Integer.
    if (text.back() == '.')
        text += '0';
    return text;
}

/// The letter that follows the backslash, or 0 for a byte without a short escape.
char escapeLetter(char byte) {
    switch (byte) {
    case '"':
    case '\\':
    // JSON lets a slash stand unescaped too, but the text written here has it escaped.
    case '/':
        return byte;
    case '\b':
        return 'b';
    case '\f':
        return 'f';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    default:
        return 0;
    }
}

} // namespace

// Appends to one string, which the caller owns and must keep alive. Containers recurse through
// `write`, so the call stack grows with the nesting of the value.
class Writer {
public:
    explicit Writer(std::string& out) : out(out) {}

    /// `depth` counts the enclosing objects; arrays in between do not indent.
    void write(const value& json, std::size_t depth) {
        // Strings and containers must be caught before the last branch, since `to_str` gives a
        // string without its quotes and a container as a bare word.
        if (json.isString())
            writeString(*json.payload.text);
        else if (json.isArray())
            writeArray(json.asArray(), depth);
        else if (json.isObject())
            writeObject(json.asObject(), depth);
        else
            out += json.to_str();
    }

private:
    void writeString(std::string_view text) {
        constexpr std::string_view kHexDigits = "0123456789abcdef";
        out += '"';
        for (const char character : text) {
            const auto byte = static_cast<unsigned char>(character);
            if (const char letter = escapeLetter(character))
                out += {'\\', letter};
            else if (byte < 0x20 || byte == 0x7F)
                out += {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
            else
                out += character;
        }
        out += '"';
    }

    void writeArray(const array& elements, std::size_t depth) {
        out += '[';
        // Empty before the first element, so an empty array gives [] and no comma trails.
        std::string_view separator;
        for (const value& element : elements) {
            out += separator;
            write(element, depth);
            separator = ",";
        }
        out += ']';
    }

    void writeObject(const object& members, std::size_t depth) {
        // The line breaks do not depend on there being members: an empty object still gets both,
        // with an empty line between its braces.
        out += "{\n";
        std::string_view separator;
        for (const auto& [key, member] : members) {
            out += separator;
            out.append(depth + 1, '\t');
            writeString(key);
            out += ':';
            write(member, depth + 1);
            separator = ",\n";
        }
        out += '\n';
        out.append(depth, '\t');
        out += '}';
    }

    std::string& out;
};

std::string value::to_str() const {
    switch (heldKind) {
    case Kind::Null:
        break;
    case Kind::Boolean:
        return payload.boolean ? "true" : "false";
    case Kind::Number:
        return numberText(*this);
    case Kind::Integer:
        return std::to_string(payload.integer);
    case Kind::String:
        return *payload.text;
    case Kind::Array:
        return "array";
    case Kind::Object:
        return "object";
    }
    return "null";
}

std::string value::serialize() const {
    std::string text;
    Writer(text).write(*this, 0);
    return text;
}

void value::serialize(std::ostream& stream) const {
    // The text goes out in one unformatted write, so a width or fill set on the stream does not
    // alter it.
    const std::string text = serialize();
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::ostream& operator<<(std::ostream& stream, const value& json) {
    json.serialize(stream);
    return stream;
}

} // namespace mvnjson
