#include "wexa/StyledJsonWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr std::size_t kRightMargin = 128;
constexpr const char* kIndent = "   ";

// Length of the valid UTF-8 sequence at text[i], or 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    std::size_t length;
    unsigned int code;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF are not text.
    const unsigned int least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

// A quoted JSON string. Valid UTF-8 passes unchanged; a byte that is no part of it is written
// as the code point of the same number, so the document stays valid JSON.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c >= 0x80) {
                    const std::size_t length = c >= 0x80 ? Utf8SequenceLength(text, i) : 0;
                    if (length > 0) {
                        out.append(text, i, length);
                        i += length;
                        continue;
                    }
                    char escaped[8];
                    std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
                break;
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string Real(double x) {
    if (!std::isfinite(x)) {
        return "null";  // JSON has no text for these
    }
    char text[400];
    std::snprintf(text, sizeof(text), "%0.4f", x);
    return text;
}

std::vector<std::string> SortedKeys(const Json::Value& object) {
    std::vector<std::string> keys = object.getMemberNames();
    // std::string compares its characters as unsigned bytes.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The layout rules of a styled writer: a value that follows a key stays on the key's line,
// every other value starts its own line at the current indentation.
class CStyledJsonWriter {
public:
    std::string Write(const Json::Value& root) {
        m_Document.clear();
        WriteValue(root);
        m_Document += '\n';
        return m_Document;
    }

private:
    void WriteValue(const Json::Value& value) {
        switch (value.type()) {
            case Json::nullValue:
                PushValue("null");
                break;
            case Json::intValue:
                PushValue(std::to_string(value.asLargestInt()));
                break;
            case Json::uintValue:
                PushValue(std::to_string(value.asLargestUInt()));
                break;
            case Json::realValue:
                PushValue(Real(value.asDouble()));
                break;
            case Json::stringValue:
                PushValue(Quoted(value.asString()));
                break;
            case Json::booleanValue:
                PushValue(value.asBool() ? "true" : "false");
                break;
            case Json::arrayValue:
                WriteArray(value);
                break;
            case Json::objectValue:
                WriteObject(value);
                break;
        }
    }

    void WriteObject(const Json::Value& value) {
        const std::vector<std::string> keys = SortedKeys(value);
        if (keys.empty()) {
            PushValue("{}");
            return;
        }
        WriteWithIndent("{");
        m_IndentString += kIndent;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            WriteWithIndent(Quoted(keys[i]));
            m_Document += " : ";
            WriteValue(value[keys[i]]);
            if (i + 1 < keys.size()) {
                m_Document += ',';
            }
        }
        m_IndentString.resize(m_IndentString.size() - std::char_traits<char>::length(kIndent));
        WriteWithIndent("}");
    }

    void WriteArray(const Json::Value& value) {
        const Json::ArrayIndex size = value.size();
        if (size == 0) {
            PushValue("[]");
            return;
        }
        if (!IsMultilineArray(value)) {
            m_Document += "[ ";
            for (std::size_t i = 0; i < m_ChildValues.size(); ++i) {
                if (i > 0) {
                    m_Document += ", ";
                }
                m_Document += m_ChildValues[i];
            }
            m_Document += " ]";
            return;
        }
        WriteWithIndent("[");
        m_IndentString += kIndent;
        // Short children were rendered by the line-length test already.
        const std::vector<std::string> rendered = std::move(m_ChildValues);
        m_ChildValues.clear();
        for (Json::ArrayIndex i = 0; i < size; ++i) {
            if (!rendered.empty()) {
                WriteWithIndent(rendered[i]);
            } else {
                WriteIndent();
                WriteValue(value[i]);
            }
            if (i + 1 < size) {
                m_Document += ',';
            }
        }
        m_IndentString.resize(m_IndentString.size() - std::char_traits<char>::length(kIndent));
        WriteWithIndent("]");
    }

    // One line for fewer than 43 elements without a non-empty array or object among them,
    // while "[ " + elements joined by ", " + " ]" stays under the margin. Leaves the rendered
    // elements in m_ChildValues when they were rendered.
    bool IsMultilineArray(const Json::Value& value) {
        const Json::ArrayIndex size = value.size();
        bool multiline = static_cast<std::size_t>(size) * 3 >= kRightMargin;
        m_ChildValues.clear();
        for (Json::ArrayIndex i = 0; i < size && !multiline; ++i) {
            const Json::Value& child = value[i];
            multiline = (child.isArray() || child.isObject()) && !child.empty();
        }
        if (multiline) {
            return true;
        }
        m_AddChildValues = true;
        std::size_t lineLength = 4 + (static_cast<std::size_t>(size) - 1) * 2;
        for (Json::ArrayIndex i = 0; i < size; ++i) {
            WriteValue(value[i]);
            lineLength += m_ChildValues[i].size();
        }
        m_AddChildValues = false;
        return lineLength >= kRightMargin;
    }

    void PushValue(const std::string& text) {
        if (m_AddChildValues) {
            m_ChildValues.push_back(text);
        } else {
            m_Document += text;
        }
    }

    void WriteIndent() {
        if (!m_Document.empty()) {
            const char last = m_Document.back();
            if (last == ' ') {  // right after a key: the value stays on its line
                return;
            }
            if (last != '\n') {
                m_Document += '\n';
            }
        }
        m_Document += m_IndentString;
    }

    void WriteWithIndent(const std::string& text) {
        WriteIndent();
        m_Document += text;
    }

    std::string m_Document;
    std::string m_IndentString;
    std::vector<std::string> m_ChildValues;
    bool m_AddChildValues = false;
};

}  // namespace

std::string WriteStyledJson(const Json::Value& root) {
    CStyledJsonWriter writer;
    return writer.Write(root);
}
