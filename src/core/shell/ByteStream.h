// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian readers and writers for the program's own binary files.
// The reader checks every length against what remains, so a corrupt count
// gives a clean failure and never a huge allocation.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

// Little-endian encoders writing at `p`; each returns the position after what it wrote.
namespace byte_put {
inline char* Int32(char* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((u >> (8 * i)) & 0xff);
    return p + 4;
}
inline char* Byte(char* p, uint8_t v) {
    *p = static_cast<char>(v);
    return p + 1;
}
inline char* Float64(char* p, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<char>((u >> (8 * i)) & 0xff);
    return p + 8;
}
// A length-prefixed string.
inline char* String(char* p, std::string_view s) {
    p = Int32(p, static_cast<int32_t>(s.size()));
    if (!s.empty())
        std::memcpy(p, s.data(), s.size());
    return p + s.size();
}
inline size_t StringSize(std::string_view s) {
    return 4 + s.size();
}
} // namespace byte_put

class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : m_out(out) {}
    // A writer that hands its buffer to `flush` whenever it holds `chunk` bytes or more.
    using Flush = std::function<void(std::string&)>;
    ByteWriter(std::string& out, size_t chunk, Flush flush)
        : m_out(out), m_chunk(chunk), m_flush(std::move(flush)) {}
    // Hands what is left to the flush function.
    void finish() {
        if (m_flush && !m_out.empty()) {
            m_flush(m_out);
            m_out.clear();
        }
    }

    void int32(int32_t v) {
        byte_put::Int32(extend(4), v);
        maybeFlush();
    }
    void uint32(uint32_t v) { int32(static_cast<int32_t>(v)); }
    void byte(uint8_t v) {
        m_out.push_back(static_cast<char>(v));
        maybeFlush();
    }
    void flag(bool v) { byte(v ? 1 : 0); }
    void float64(double v) {
        byte_put::Float64(extend(8), v);
        maybeFlush();
    }
    void string(std::string_view s) {
        byte_put::String(extend(byte_put::StringSize(s)), s);
        maybeFlush();
    }
    // Room for `n` bytes at the end, for the caller to fill with the byte_put encoders in one go
    // (a whole record costs one size check instead of one per field); then call done().
    char* extend(size_t n) {
        const size_t at = m_out.size();
        m_out.resize(at + n);
        return m_out.data() + at;
    }
    void done() { maybeFlush(); }

private:
    void maybeFlush() {
        if (m_flush && m_out.size() >= m_chunk) {
            m_flush(m_out);
            m_out.clear();
        }
    }

    std::string& m_out;
    size_t m_chunk = 0;
    Flush m_flush;
};

class ByteReader {
public:
    ByteReader(const char* data, size_t size) : m_data(data), m_size(size) {}
    explicit ByteReader(std::string_view s) : m_data(s.data()), m_size(s.size()) {}
    // A reader that pulls `total` bytes through `refill` (which fills at most `max` bytes and
    // returns how many it gave), holding only a window of them in memory.
    using Refill = std::function<size_t(char* dst, size_t max)>;
    ByteReader(size_t total, Refill refill, size_t window = 1 << 18)
        : m_refill(std::move(refill)), m_sourceLeft(total), m_window(window) {}
    // The same, holding the window in `buffer`, which the caller keeps from one read to the next.
    ByteReader(size_t total, Refill refill, std::string& buffer, size_t window = 1 << 18)
        : ByteReader(total, std::move(refill), window) {
        m_buffer = &buffer;
    }
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    bool ok() const { return m_ok; }
    bool atEnd() const { return remaining() == 0; }
    size_t remaining() const { return m_size - m_pos + m_sourceLeft; }

    int32_t int32() {
        if (!need(4))
            return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(m_data + m_pos);
        m_pos += 4;
        return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                    (uint32_t(p[3]) << 24));
    }
    uint32_t uint32() { return static_cast<uint32_t>(int32()); }
    uint8_t byte() {
        if (!need(1))
            return 0;
        return static_cast<uint8_t>(m_data[m_pos++]);
    }
    bool flag() { return byte() != 0; }
    double float64() {
        if (!need(8))
            return 0;
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u |= uint64_t(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
        m_pos += 8;
        double v;
        std::memcpy(&v, &u, 8);
        return v;
    }
    // A length-prefixed string; the text ends at the first zero byte within it.
    // A negative length or one running past the end fails the reader.
    std::string string() { return std::string(stringView()); }
    // The same as a view of the reader's bytes, valid until the next read.
    std::string_view stringView() {
        int32_t n = int32();
        if (!m_ok)
            return {};
        if (n < 0 || static_cast<size_t>(n) > remaining()) {
            fail();
            return {};
        }
        if (!need(static_cast<size_t>(n)))
            return {};
        const char* p = m_data + m_pos;
        m_pos += static_cast<size_t>(n);
        const void* zero = std::memchr(p, 0, static_cast<size_t>(n));
        size_t len = zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : static_cast<size_t>(n);
        return std::string_view(p, len);
    }

private:
    // The fast path stays inline; after a failure nothing remains, so every later read fails too.
    bool need(size_t n) {
        if (m_size - m_pos >= n)
            return true;
        return needSlow(n);
    }

    // Kept out of line, so that need() stays small enough to inline at every field.
    [[gnu::noinline]] bool needSlow(size_t n) {
        if (m_ok && m_refill && n <= remaining() && fill(n))
            return true;
        fail();
        return false;
    }

    void fail() {
        m_ok = false;
        m_pos = m_size = 0;
        m_sourceLeft = 0;
    }

    // Moves the unread bytes to the front of the window and reads until `n` are there.
    bool fill(size_t n) {
        // In windowed mode the unread bytes always lie in m_buffer; move them to its front
        // before any resize, which may move the buffer.
        const size_t have = m_size - m_pos;
        std::string& buffer = *m_buffer;
        if (have && m_pos)
            std::memmove(buffer.data(), buffer.data() + m_pos, have);
        const size_t want = std::max(n, m_window);
        if (buffer.size() < want)
            buffer.resize(want);
        size_t filled = have;
        while (filled < n || (filled < buffer.size() && m_sourceLeft > 0)) {
            const size_t ask = std::min(buffer.size() - filled, m_sourceLeft);
            if (ask == 0)
                break;
            const size_t got = m_refill(buffer.data() + filled, ask);
            if (got == 0)
                break;
            filled += got;
            m_sourceLeft -= got;
        }
        m_data = buffer.data();
        m_size = filled;
        m_pos = 0;
        return filled >= n;
    }

    const char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    bool m_ok = true;
    Refill m_refill;
    size_t m_sourceLeft = 0;
    size_t m_window = 0;
    std::string m_ownBuffer;
    std::string* m_buffer = &m_ownBuffer;
};
