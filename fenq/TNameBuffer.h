#pragma once
// A fixed-size text buffer for names taken from the command line (file, folder and sound names).
// A text that does not fit with its terminator is refused and leaves the buffer unchanged, so a
// long argument can never be written past the buffer nor silently cut into another name.

#include <array>
#include <cstddef>
#include <cstring>

template <std::size_t N>
class TNameBuffer {
public:
    static_assert(N > 0);
    static constexpr std::size_t kCapacity = N;  // characters including the terminator

    // Copies the text when it has at most N - 1 characters; false (nothing changed) otherwise.
    bool Assign(const char* text) {
        if (text == nullptr) {
            return false;
        }
        std::size_t length = 0;
        while (length < N && text[length] != '\0') {
            ++length;
        }
        if (length == N) {
            return false;
        }
        std::memcpy(m_Text.data(), text, length + 1);
        return true;
    }

    void Clear() { m_Text[0] = '\0'; }

    const char* c_str() const { return m_Text.data(); }

    bool IsEmpty() const { return m_Text[0] == '\0'; }

private:
    std::array<char, N> m_Text{};
};
