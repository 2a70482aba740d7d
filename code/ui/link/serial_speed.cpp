// Only the kernel's termios2 interface sets a rate that is not in the standard B* list, and
// its header cannot share a translation unit with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <cstdlib>

uint32_t serial_set_speed(int fd, uint32_t baud);

namespace {

const uint32_t STANDARD_RATES[][2] = {
    {9600, B9600},     {19200, B19200},   {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

bool apply(int fd, termios2& tio, uint32_t cflag_speed, uint32_t rate) {
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= cflag_speed;
    tio.c_ispeed = rate;
    tio.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

}  // namespace

uint32_t serial_set_speed(int fd, uint32_t baud) {
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0) return 0;
    tio.c_cflag &= ~(CBAUD << IBSHIFT);  // input speed follows the output speed
    if (apply(fd, tio, BOTHER, baud)) {
        termios2 check{};
        if (ioctl(fd, TCGETS2, &check) == 0 && check.c_ospeed != 0) return check.c_ospeed;
        return baud;
    }
    const uint32_t* nearest = STANDARD_RATES[0];
    for (const auto& r : STANDARD_RATES) {
        if (std::labs(static_cast<long>(r[0]) - static_cast<long>(baud)) <
            std::labs(static_cast<long>(nearest[0]) - static_cast<long>(baud)))
            nearest = r;
    }
    return apply(fd, tio, nearest[1], nearest[0]) ? nearest[0] : 0;
}
