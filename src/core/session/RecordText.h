// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of session records, stored compactly: a text is one pointer (null when empty) to a
// block holding a short length header, the bytes and a closing zero. A block either belongs to
// the text (it frees it) or lies in memory the text does not own: a session tree's text arena, or
// the shared blocks of one-character texts. Copying or moving a text that lives in an arena gives
// a text with its own block, so a record taken out of a tree never points into the tree's memory.

#include <compare>
#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TRecordText {
public:
    using value_type = char;
    using size_type = size_t;
    using const_iterator = const char*;
    using iterator = const_iterator;
    static constexpr size_t npos = std::string_view::npos;

    TRecordText() noexcept = default;
    TRecordText(std::string_view text) : m_block(NewBlock(text)) {}
    TRecordText(const std::string& text) : TRecordText(std::string_view(text)) {}
    TRecordText(const char* text) : TRecordText(std::string_view(text)) {}
    TRecordText(const TRecordText& other) : m_block(other.copyBlock()) {}
    TRecordText(TRecordText&& other) noexcept : m_block(other.takeBlock()) {}
    ~TRecordText() { release(); }

    TRecordText& operator=(const TRecordText& other);
    TRecordText& operator=(TRecordText&& other) noexcept;
    TRecordText& operator=(std::string_view text);
    TRecordText& operator=(const std::string& text) { return *this = std::string_view(text); }
    TRecordText& operator=(const char* text) { return *this = std::string_view(text); }
    TRecordText& operator+=(std::string_view text);

    bool empty() const noexcept { return m_block == nullptr; }
    size_t size() const noexcept { return m_block ? Decode(m_block).size : 0; }
    size_t length() const noexcept { return size(); }
    const char* data() const noexcept { return m_block ? m_block + Decode(m_block).header : ""; }
    const char* c_str() const noexcept { return data(); }
    std::string_view view() const noexcept;
    std::string str() const { return std::string(view()); }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return str(); }

    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char operator[](size_t i) const noexcept { return data()[i]; }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size() - 1]; }

    size_t find(std::string_view s, size_t pos = 0) const noexcept { return view().find(s, pos); }
    size_t find(char c, size_t pos = 0) const noexcept { return view().find(c, pos); }
    size_t rfind(std::string_view s, size_t pos = npos) const noexcept { return view().rfind(s, pos); }
    size_t rfind(char c, size_t pos = npos) const noexcept { return view().rfind(c, pos); }
    std::string substr(size_t pos = 0, size_t count = npos) const {
        return std::string(view().substr(pos, count));
    }
    bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
    bool starts_with(char c) const noexcept { return view().starts_with(c); }
    bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }
    bool ends_with(char c) const noexcept { return view().ends_with(c); }
    int compare(std::string_view s) const noexcept { return view().compare(s); }
    void clear() noexcept;

    // Whether the block belongs to this text (an empty text has none).
    bool ownsBlock() const noexcept { return m_block && Decode(m_block).owned; }

    friend bool operator==(const TRecordText& a, const TRecordText& b) noexcept {
        return a.view() == b.view();
    }
    friend std::strong_ordering operator<=>(const TRecordText& a, const TRecordText& b) noexcept {
        return a.view() <=> b.view();
    }
    template <class S>
    requires(std::convertible_to<const S&, std::string_view> && !std::same_as<S, TRecordText>) friend bool
    operator==(const TRecordText& a, const S& b) noexcept {
        return a.view() == std::string_view(b);
    }
    template <class S>
    requires(std::convertible_to<const S&, std::string_view> &&
             !std::same_as<S, TRecordText>) friend std::strong_ordering
    operator<=>(const TRecordText& a, const S& b) noexcept {
        return a.view() <=> std::string_view(b);
    }

private:
    friend class TRecordTextArena;
    struct Header {
        size_t size;
        size_t header; // bytes of the header
        bool owned;
    };
    // The header is the size times two plus the "owned" bit, seven bits a byte, low bits first.
    static Header Decode(const char* block) noexcept {
        const auto first = static_cast<unsigned char>(*block);
        if (first < 0x80)
            return {size_t(first) >> 1, 1, (first & 1) != 0};
        return DecodeLong(block);
    }
    static Header DecodeLong(const char* block) noexcept;
    static size_t BlockSize(size_t size) noexcept;
    static char* WriteBlock(char* at, std::string_view text, bool owned) noexcept;
    static const char* NewBlock(std::string_view text);
    static bool IsShared(const char* block) noexcept;

    explicit TRecordText(const char* block, int /*borrowed*/) noexcept : m_block(block) {}
    const char* copyBlock() const;
    const char* takeBlock() noexcept;
    void release() noexcept {
        if (ownsBlock())
            delete[] m_block;
        m_block = nullptr;
    }

    const char* m_block = nullptr;
};

std::string operator+(const std::string& a, const TRecordText& b);
std::string operator+(std::string&& a, const TRecordText& b);
std::string operator+(const TRecordText& a, const std::string& b);
std::string operator+(const char* a, const TRecordText& b);
std::string operator+(const TRecordText& a, const char* b);
std::string operator+(char a, const TRecordText& b);
std::string operator+(const TRecordText& a, char b);

inline std::string_view TRecordText::view() const noexcept {
    if (!m_block)
        return {};
    const Header h = Decode(m_block);
    return {m_block + h.header, h.size};
}

template <> struct std::hash<TRecordText> {
    size_t operator()(const TRecordText& text) const noexcept {
        return std::hash<std::string_view>()(text.view());
    }
};

// Memory for the texts of the records a tree reads from a file: a few large chunks, freed all at
// once. The texts it gives do not own their blocks; they must not outlive the arena.
class TRecordTextArena {
public:
    TRecordText Text(std::string_view text);
    // Sets `target` to a copy of `text` in the arena. (Assigning the result of Text() would move
    // it, and moving a text out of an arena copies it.)
    void Assign(TRecordText& target, std::string_view text);
    void Clear() noexcept;
    // Bytes taken from the heap.
    size_t Capacity() const noexcept { return m_capacity; }

private:
    // The block of a text that the arena holds (none or a shared one for the shortest texts).
    const char* blockFor(std::string_view text);
    char* take(size_t bytes);

    std::vector<std::unique_ptr<char[]>> m_chunks;
    char* m_free = nullptr;
    size_t m_left = 0;
    size_t m_nextChunk = 4096;
    size_t m_capacity = 0;
};
