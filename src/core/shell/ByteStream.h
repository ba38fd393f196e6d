#pragma once
// Little-endian readers and writers for the program's own binary files.
// The reader checks every length against what remains, so a corrupt count
// gives a clean failure and never a huge allocation.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : m_out(out) {}

    void int32(int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        char b[4] = {char(u & 0xff), char((u >> 8) & 0xff), char((u >> 16) & 0xff), char((u >> 24) & 0xff)};
        m_out.append(b, 4);
    }
    void uint32(uint32_t v) { int32(static_cast<int32_t>(v)); }
    void byte(uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    void flag(bool v) { byte(v ? 1 : 0); }
    void float64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = char((u >> (8 * i)) & 0xff);
        m_out.append(b, 8);
    }
    void string(std::string_view s) {
        int32(static_cast<int32_t>(s.size()));
        m_out.append(s.data(), s.size());
    }

private:
    std::string& m_out;
};

class ByteReader {
public:
    ByteReader(const char* data, size_t size) : m_data(data), m_size(size) {}
    explicit ByteReader(std::string_view s) : m_data(s.data()), m_size(s.size()) {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos == m_size; }
    size_t remaining() const { return m_size - m_pos; }
    size_t position() const { return m_pos; }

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
    std::string string() {
        int32_t n = int32();
        if (!m_ok)
            return {};
        if (n < 0 || static_cast<size_t>(n) > remaining()) {
            m_ok = false;
            return {};
        }
        const char* p = m_data + m_pos;
        m_pos += static_cast<size_t>(n);
        const void* zero = std::memchr(p, 0, static_cast<size_t>(n));
        size_t len = zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : static_cast<size_t>(n);
        return std::string(p, len);
    }

private:
    bool need(size_t n) {
        if (!m_ok || remaining() < n) {
            m_ok = false;
            return false;
        }
        return true;
    }

    const char* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

