#pragma once
// A serial port as the instrument dialogues see it: "COM n" opened exclusively at
// 9600 8N1 without flow control, non-blocking reads and writes.

#include <cstddef>
#include <cstdint>

namespace vez {

class SerialChannel {
public:
    virtual ~SerialChannel() = default;
    // False when the device cannot be opened or configured.
    virtual bool open(int portNumber) = 0;
    virtual void close() = 0;
    // Copies up to maxBytes that have arrived; 0 when none or on error.
    virtual std::size_t read(std::uint8_t* buffer, std::size_t maxBytes) = 0;
    // How many bytes have arrived and wait to be read; 0 when none or on error.
    virtual std::size_t waiting() const = 0;
    // Queues the bytes; errors are swallowed.
    virtual void write(const std::uint8_t* data, std::size_t size) = 0;
    // The device went away while open (an adapter unplugged).
    virtual bool lost() const = 0;
};

}  // namespace vez
