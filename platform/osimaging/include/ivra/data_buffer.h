// A resizable block of bytes that a row reader fills with one row.
#pragma once

#include <cstdint>
#include <memory>

#include "ivra/types.h"

namespace Ivra {

class IVRA_API DataBuffer {
public:
    DataBuffer();
    ~DataBuffer();
    DataBuffer(DataBuffer&&) noexcept;
    DataBuffer& operator=(DataBuffer&&) noexcept;
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    // Makes the buffer `bytes` bytes long. The bytes kept keep their values, new bytes are
    // zero. Answers false, and leaves the buffer as it was, for a negative size or when the
    // memory cannot be had. setSize(0) frees the memory.
    bool setSize(int bytes) noexcept;

    int size() const { return m_size; }
    std::uint8_t* data() { return m_data.get(); }
    const std::uint8_t* data() const { return m_data.get(); }

private:
    std::unique_ptr<std::uint8_t[]> m_data;
    int m_size = 0;
};

}  // namespace Ivra
