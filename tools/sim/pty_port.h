#pragma once
// A serial instrument's end of a pseudo-terminal. The workstation reaches the other end
// as DIR/COMn, a link that this port makes and removes.

#include <optional>
#include <string>
#include <string_view>

namespace vez::sim {

class PtyPort {
public:
    PtyPort() = default;
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // Throws std::system_error when no pseudo-terminal or link can be made.
    void open(const std::string& directory, int portNumber);
    const std::string& link() const { return link_; }

    // The next whole command ("\r\n" or "\n" ended), without its end; nullopt while none.
    std::optional<std::string> nextLine();
    // Every byte that has arrived and was not yet taken, line ends and all.
    std::string take();
    void write(std::string_view bytes);
    // The instrument's cable pulled: the workstation's end sees the device gone.
    void unplug();

private:
    void receive();

    int master_ = -1;
    int slave_ = -1;  // held open so that the terminal outlives the workstation's closing it
    std::string link_;
    std::string inbox_;
};

}  // namespace vez::sim
