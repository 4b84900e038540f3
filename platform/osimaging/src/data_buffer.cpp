/*
 * Resizes a byte buffer without throwing. The old prefix is kept and any new tail is zeroed. Size
 * zero frees the block, and a negative size or a failed allocation answers false.
 */
#include "ivra/data_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Ivra {

DataBuffer::DataBuffer() = default;
DataBuffer::~DataBuffer() = default;
DataBuffer::DataBuffer(DataBuffer&&) noexcept = default;
DataBuffer& DataBuffer::operator=(DataBuffer&&) noexcept = default;

bool DataBuffer::setSize(int bytes) noexcept
{
    if (bytes < 0) {
        return false;
    }
    if (bytes == m_size) {
        return true;
    }
    if (bytes == 0) {
        m_data.reset();
        m_size = 0;
        return true;
    }
    // The new block is made before anything changes, so a failed allocation leaves the old bytes
    // and size intact. Growing from 6 to 10 bytes copies 6 and zeroes 4; shrinking copies only the
    // new size.
    std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
    if (!grown) {
        return false;
    }
    const int kept = std::min(bytes, m_size);
    if (kept > 0) {
        std::memcpy(grown.get(), m_data.get(), static_cast<std::size_t>(kept));
    }
    std::memset(grown.get() + kept, 0, static_cast<std::size_t>(bytes - kept));
    m_data = std::move(grown);
    m_size = bytes;
    return true;
}

}  // namespace Ivra
