/*
 * Turns JSON text into a `value` in one pass, fed from memory or a stream buffer through the same
 * two calls, `take` and `takeRun`. `next` hands out single characters, counts the lines and can
 * repeat the last character, which lets a failed `expect` serve as a look ahead. The parse methods
 * build straight into their target and answer false at the first error. The message is made only
 * afterwards, by `errorText`, which reads on from where the parsing stopped.
 */
#include "engine/base/json/Parser.h"

#include "engine/base/text/Numbers.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <mutex>
#include <optional>

namespace mvnjson {
namespace {

// Lies outside 0 to 255, so no byte can be taken for it; the sources hand out their bytes as
// unsigned for that reason.
constexpr int kEndOfInput = -1;

// The newline is not among them, because `takeRun` passes over bytes unseen by `next`, which
// counts the lines.
constexpr auto isBlank = [](int c) { return c == ' ' || c == '\t' || c == '\r'; };
constexpr auto isDigit = [](int c) { return c >= '0' && c <= '9'; };
constexpr auto isNumberCharacter = [](int c) {
    return isDigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
};
constexpr auto standsForItself = [](int c) { return c >= 0x20 && c != '"' && c != '\\'; };

struct MemorySource {
    int take() { return position == end ? kEndOfInput : static_cast<unsigned char>(*position++); }

    /// Takes the bytes ahead that pass the test in one go.
    std::string_view takeRun(auto test) {
        const char* start = position;
        position = std::find_if_not(start, end, [test](unsigned char byte) { return test(byte); });
        return {start, position};
    }

    const char* position = nullptr;
    const char* end = nullptr;
};

struct StreamSource {
    int take() {
        const int byte = buffer ? buffer->sbumpc() : std::streambuf::traits_type::eof();
        return byte == std::streambuf::traits_type::eof() ? kEndOfInput : byte;
    }

    /// A stream has no bytes ahead to look at; the parser goes on byte by byte.
    std::string_view takeRun(auto) { return {}; }

    std::streambuf* buffer = nullptr;
};

// `trailing` is the number of bytes after the lead byte, each carrying six bits. For U+20AC it is
// 2: the lead is 0xE0 | 0x02, then come 0x80 | 0x02 and 0x80 | 0x2C, giving E2 82 AC.
void appendUtf8(std::string& text, char32_t codePoint) {
    constexpr unsigned char kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
    const int trailing = (codePoint >= 0x80) + (codePoint >= 0x800) + (codePoint >= 0x10000);
    text += static_cast<char>(kLeadMarks[trailing] | codePoint >> 6 * trailing);
    for (int i = trailing - 1; i >= 0; --i)
        text += static_cast<char>(0x80 | (codePoint >> 6 * i & 0x3F));
}

/// Recursive descent with one character of push-back.
template <typename Source>
class Parser {
public:
    explicit Parser(Source& source) : source(source) {}

    // The outermost value has depth 0, so 256 nested brackets pass and the 257th is refused.
    bool parseValue(value& out, int depth = 0) {
        const int first = nextAfterWhitespace();
        switch (first) {
        case 'n':
            return parseLiteral("ull", value(), out);
        case 't':
            return parseLiteral("rue", true, out);
        case 'f':
            return parseLiteral("alse", false, out);
        case '"':
            out = value(Kind::String);
            return parseString(out.editString());
        case '[':
            return depth < kMaxDepth ? parseArray(out, depth + 1) : reject();
        case '{':
            return depth < kMaxDepth ? parseObject(out, depth + 1) : reject();
        default:
            return first == '-' || isDigit(first) ? parseNumber(first, out) : reject();
        }
    }

    /// Describes the failure, reading on to the end of its line.
    std::string errorText() {
        std::string text = "syntax error at line " + std::to_string(line) + " near: ";
        for (int c = next(); c != kEndOfInput && c != '\n'; c = next()) {
            if (c >= 0x20)
                text += static_cast<char>(c);
        }
        return text;
    }

private:
    int next() {
        if (pushedBack) {
            pushedBack = false;
            return last;
        }
        const int c = source.take();
        // A line is counted when the character after the newline arrives, so an error at the
        // newline itself belongs to the line it ends. A pushed-back character has returned above
        // and is not counted twice.
        if (last == '\n' && c != kEndOfInput)
            ++line;
        return last = c;
    }

    void pushBack() { pushedBack = last != kEndOfInput; }

    /// Fails at the character just read, which the error text then begins with.
    bool reject() {
        pushBack();
        return false;
    }

    int nextAfterWhitespace() {
        int c = next();
        for (; isBlank(c) || c == '\n'; c = next()) {
            if (c != '\n')
                source.takeRun(isBlank);
        }
        return c;
    }

    // A mismatch is pushed back, so the caller may try something else: after the last array
    // element, the `]` that fails `expect(',')` is read again by `expect(']')`.
    bool expect(char wanted) { return nextAfterWhitespace() == wanted || reject(); }

    bool expectAtOnce(std::string_view wanted) {
        return std::ranges::all_of(wanted, [this](char c) { return next() == c; }) || reject();
    }

    bool parseLiteral(std::string_view rest, value literal, value& out) {
        if (!expectAtOnce(rest))
            return false;
        out = std::move(literal);
        return true;
    }

    bool parseNumber(int first, value& out) {
        numberText.clear();
        // Gathers the whole run of number characters first; the conversions below must then use
        // all of it, so `1-2` is refused rather than read as 1.
        for (int c = first; isNumberCharacter(c); c = next()) {
            numberText += static_cast<char>(c);
            numberText += source.takeRun(isNumberCharacter);
        }
        pushBack();

        const std::string_view text = numberText;
        if (text.find('.') != text.npos) {
            const auto number = Fendrel::parseNumberPrefix(text);
            out = number.value;
            return number.length == text.size();
        }
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(text.begin(), text.end(), integer);
        if (error == std::errc::result_out_of_range)
            return false;
        out = integer;
        return end == text.end();
    }

    bool parseString(std::string& text) {
        for (;;) {
            // A run ends at a quote, a backslash, a control character or the end, which the code
            // below tells apart. Streams give empty runs, so their plain bytes pass one by one
            // through the `standsForItself` branch.
            text += source.takeRun(standsForItself);
            const int c = next();
            if (c == '"')
                return true;
            if (standsForItself(c))
                text += static_cast<char>(c);
            else if (c != '\\')
                return reject();
            else if (!parseEscape(text))
                return false;
        }
    }

    bool parseEscape(std::string& text) {
        constexpr std::string_view kLetters = "\"\\/bfnrt";
        constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
        const int letter = next();
        if (letter == 'u')
            return parseCodePoint(text);
        // A letter shares its index with its meaning: `n` is at 5 in the first text and the
        // newline at 5 in the second.
        const std::size_t index = kLetters.find(static_cast<char>(letter));
        if (index == kLetters.npos)
            return false;
        text += kMeanings[index];
        return true;
    }

    bool parseCodePoint(std::string& text) {
        constexpr char32_t kHighHalves = 0xD800;
        constexpr char32_t kLowHalves = 0xDC00;
        constexpr char32_t kHalfBits = 0x3FF;

        std::optional<char32_t> codePoint = parseCodeUnit();
        if (!codePoint || (*codePoint & ~kHalfBits) == kLowHalves)
            return false;
        if ((*codePoint & ~kHalfBits) == kHighHalves) {
            const std::optional<char32_t> low = expectAtOnce("\\u") ? parseCodeUnit() : std::nullopt;
            if (!low || (*low & ~kHalfBits) != kLowHalves)
                return false;
            // Each half carries ten bits. D83D and DE00 keep 0x3D and 0x200, so the sum is 0x10000
            // + 0xF400 + 0x200 = 0x1F600.
            codePoint = 0x10000 + ((*codePoint & kHalfBits) << 10) + (*low & kHalfBits);
        }
        appendUtf8(text, *codePoint);
        return true;
    }

    /// Four hexadecimal digits.
    std::optional<char32_t> parseCodeUnit() {
        char32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char character = static_cast<char>(next());
            unsigned digit = 0;
            // Converting one character at a time finds the exact offender, which is pushed back so
            // that the error text begins with it.
            if (std::from_chars(&character, &character + 1, digit, 16).ec != std::errc()) {
                pushBack();
                return std::nullopt;
            }
            unit = unit << 4 | digit;
        }
        return unit;
    }

    bool parseArray(value& out, int depth) {
        out = value(Kind::Array);
        array& elements = out.editArray();
        // Any other character is pushed back and begins the first element. A comma must be
        // followed by an element, so `[1,]` fails in `parseValue`.
        if (expect(']'))
            return true;
        do {
            if (!parseValue(elements.emplace_back(), depth))
                return false;
        } while (expect(','));
        return expect(']');
    }

    bool parseObject(value& out, int depth) {
        out = value(Kind::Object);
        object& members = out.editObject();
        if (expect('}'))
            return true;
        // A repeated key finds the member already there and overwrites it, so the last one wins:
        // `{"a":1,"a":2}` gives 2.
        do {
            std::string key;
            if (!expect('"') || !parseString(key) || !expect(':'))
                return false;
            // Keys that we wrote come in ascending order, so the hint is nearly always right.
            if (!parseValue(members.try_emplace(members.end(), std::move(key))->second, depth))
                return false;
        } while (expect(','));
        return expect('}');
    }

    Source& source;
    int last = kEndOfInput;
    bool pushedBack = false;
    /// The line of the character most recently read.
    std::size_t line = 1;
    std::string numberText;
};

std::mutex lastErrorMutex;
std::string lastErrorText;

} // namespace

const char* parse(value& out, const char* first, const char* last, std::string* error) {
    MemorySource source{first, last};
    Parser parser(source);
    const bool parsed = parser.parseValue(out);
    // `errorText` reads on, so after a failure the answered position depends on `error`: with null
    // it stays where the parsing stopped, otherwise it moves past the rest of the line.
    if (error)
        *error = parsed ? std::string() : parser.errorText();
    return source.position;
}

std::string parse(value& out, std::string_view text) {
    std::string error;
    parse(out, text.data(), text.data() + text.size(), &error);
    return error;
}

std::string parse(value& out, std::istream& stream) {
    StreamSource source{stream.rdbuf()};
    Parser parser(source);
    return parser.parseValue(out) ? std::string() : parser.errorText();
}

value parseOrNull(std::string_view text) {
    value json;
    // A failed parse may have filled `json` in part, so a fresh null is answered instead.
    return parse(json, text).empty() ? std::move(json) : value();
}

std::string lastError() {
    const std::scoped_lock lock(lastErrorMutex);
    return lastErrorText;
}

void setLastError(std::string text) {
    const std::scoped_lock lock(lastErrorMutex);
    lastErrorText = std::move(text);
}

std::istream& operator>>(std::istream& stream, value& out) {
    const std::string error = parse(out, stream);
    setLastError(error);
    // The error text is stored before this, because `setstate` throws when the stream has
    // exceptions enabled for failures.
    if (!error.empty())
        stream.setstate(std::ios::failbit);
    return stream;
}

} // namespace mvnjson
