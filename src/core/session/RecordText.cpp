// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/RecordText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace {
// Upper bound on the size of ordinary arena chunks, which double from 4096 bytes.
constexpr size_t kChunkLimit = size_t(1) << 20;

// The blocks of the 256 one-character texts, shared by every text that holds one (the reserved
// fields of every record read from a file hold one space).
using OneCharBlock = std::array<char, 3>;
constexpr std::array<OneCharBlock, 256> MakeOneCharBlocks() {
    std::array<OneCharBlock, 256> blocks{};
    for (size_t c = 0; c < 256; ++c)
        blocks[c] = {char(2), static_cast<char>(c), char(0)}; // size 1, not owned
    return blocks;
}
constexpr std::array<OneCharBlock, 256> kOneCharBlocks = MakeOneCharBlocks();
} // namespace

// The header holds size * 2 + owned in 7-bit groups, lowest first, with the high bit set on each
// byte but the last. The result gives the size, the header's length and the owned bit.
TRecordText::Header TRecordText::DecodeLong(const char* block) noexcept {
    uint64_t value = 0;
    size_t at = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(block[at++]);
        value |= uint64_t(byte & 0x7f) << shift;
        if (byte < 0x80)
            break;
    }
    return {static_cast<size_t>(value >> 1), at, (value & 1) != 0};
}

// Example: 100 bytes give the value 201, which needs two header bytes, so the block takes 2 + 100
// + 1 = 103.
size_t TRecordText::BlockSize(size_t size) noexcept {
    size_t header = 1;
    for (uint64_t value = uint64_t(size) * 2 + 1; value >= 0x80; value >>= 7)
        ++header;
    return header + size + 1;
}

// Writes the header, the text and a closing zero into BlockSize(text.size()) bytes, and returns
// the byte past them.
char* TRecordText::WriteBlock(char* at, std::string_view text, bool owned) noexcept {
    for (uint64_t value = uint64_t(text.size()) * 2 + (owned ? 1 : 0);; value >>= 7) {
        if (value < 0x80) {
            *at++ = static_cast<char>(value);
            break;
        }
        *at++ = static_cast<char>((value & 0x7f) | 0x80);
    }
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = 0;
    return at + text.size() + 1;
}

bool TRecordText::IsShared(const char* block) noexcept {
    // std::less orders any pointers, even ones into different objects, so the range test is well
    // defined.
    const std::less<const char*> before;
    const char* first = kOneCharBlocks.front().data();
    return !before(block, first) && before(block, first + sizeof(kOneCharBlocks));
}

const char* TRecordText::NewBlock(std::string_view text) {
    // An empty text holds no block, and a one-character text shares a static block. Only longer
    // texts allocate an owned block.
    if (text.empty())
        return nullptr;
    if (text.size() == 1)
        return kOneCharBlocks[static_cast<unsigned char>(text[0])].data();
    char* block = new char[BlockSize(text.size())];
    WriteBlock(block, text, true);
    return block;
}

const char* TRecordText::copyBlock() const {
    // Null and shared blocks are passed on as they are. Any other block, arena or heap, becomes a
    // new owned copy.
    if (!m_block || IsShared(m_block))
        return m_block;
    return NewBlock(view());
}

const char* TRecordText::takeBlock() noexcept {
    const char* block = m_block;
    // A block in an arena is copied: the arena may go before the new owner. Like any allocation
    // in a move, a failure here ends the program.
    if (block && !Decode(block).owned && !IsShared(block))
        block = NewBlock(view());
    // The moved-from text holds no block.
    m_block = nullptr;
    return block;
}

void TRecordText::clear() noexcept {
    release();
}

TRecordText& TRecordText::operator=(const TRecordText& other) {
    if (this != &other) {
        // The copy is made before this text lets go of its block, so a failed allocation leaves it
        // unchanged.
        const char* block = other.copyBlock();
        release();
        m_block = block;
    }
    return *this;
}

TRecordText& TRecordText::operator=(TRecordText&& other) noexcept {
    if (this != &other) {
        const char* block = other.takeBlock();
        release();
        m_block = block;
    }
    return *this;
}

TRecordText& TRecordText::operator=(std::string_view text) {
    // The text may be a view of this one's own block: make the new block before freeing it.
    const char* block = NewBlock(text);
    release();
    m_block = block;
    return *this;
}

TRecordText& TRecordText::operator+=(std::string_view text) {
    if (!text.empty())
        *this = std::string(view()) + std::string(text);
    return *this;
}

std::string operator+(const std::string& a, const TRecordText& b) {
    return a + std::string(b.view());
}
std::string operator+(std::string&& a, const TRecordText& b) {
    // Appends into the moved-in string, reusing its buffer.
    a.append(b.view());
    return std::move(a);
}
std::string operator+(const TRecordText& a, const std::string& b) {
    return std::string(a.view()) + b;
}
std::string operator+(const char* a, const TRecordText& b) {
    return std::string(a) + b;
}
std::string operator+(const TRecordText& a, const char* b) {
    return std::string(a.view()) + b;
}
std::string operator+(char a, const TRecordText& b) {
    return std::string(1, a) + b;
}
std::string operator+(const TRecordText& a, char b) {
    return std::string(a.view()) + b;
}

const char* TRecordTextArena::blockFor(std::string_view text) {
    // Empty and one-character texts never take arena room.
    if (text.size() <= 1)
        return TRecordText::NewBlock(text);
    char* block = take(TRecordText::BlockSize(text.size()));
    TRecordText::WriteBlock(block, text, false);
    return block;
}

TRecordText TRecordTextArena::Text(std::string_view text) {
    return TRecordText(blockFor(text), 0);
}

void TRecordTextArena::Assign(TRecordText& target, std::string_view text) {
    // The block is made before the release, for the same reason as in TRecordText's assignment
    // from text.
    const char* block = blockFor(text);
    target.release();
    target.m_block = block;
}

char* TRecordTextArena::take(size_t bytes) {
    if (bytes > m_left) {
        // A long text gets a chunk of its own, so the current chunk's free room is not lost.
        const bool own = bytes > m_nextChunk / 4;
        const size_t size = own ? bytes : m_nextChunk;
        // The bytes start uninitialized; WriteBlock fills each one it hands out.
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_capacity += size;
        if (own)
            return m_chunks.back().get();
        m_free = m_chunks.back().get();
        m_left = size;
        m_nextChunk = std::min(m_nextChunk * 2, kChunkLimit);
    }
    char* at = m_free;
    m_free += bytes;
    m_left -= bytes;
    return at;
}

void TRecordTextArena::Clear() noexcept {
    // Freeing the chunks ends every block handed out by this arena at once.
    m_chunks.clear();
    m_free = nullptr;
    m_left = 0;
    m_nextChunk = 4096;
    m_capacity = 0;
}
