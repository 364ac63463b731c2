// A pseudo-terminal pair standing in for the LED board: the game opens the slave through its COMn
// mapping, the test reads the game's bytes from the master and writes board input into it. The
// helper keeps a slave descriptor of its own so that the line stays up after the game closes it
// and so that the shared input queue can be inspected. Every wait is bounded.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class PtyBoard {
public:
    // Maps COM<portNumber> to the slave for the lifetime of the object.
    explicit PtyBoard(int32_t portNumber = 1);
    ~PtyBoard();
    PtyBoard(const PtyBoard&) = delete;
    PtyBoard& operator=(const PtyBoard&) = delete;

    bool Ok() const { return m_Master >= 0 && m_Slave >= 0; }
    const std::string& SlavePath() const { return m_SlavePath; }

    // Exactly `count` bytes from the game, or fewer when the time ran out.
    std::vector<uint8_t> Read(size_t count, int timeoutMs = 2000);
    // Whatever arrives until nothing more comes for `quietMs` (bounded by `limitMs` overall).
    std::vector<uint8_t> ReadAll(int quietMs = 50, int limitMs = 2000);
    // True when no byte arrives within the time.
    bool Quiet(int timeoutMs = 30);
    // Board input towards the game.
    bool Write(const std::vector<uint8_t>& bytes);
    // Bytes of board input that the game has not read yet.
    int InputWaiting() const;
    // The line settings (one termios is shared by both ends).
    bool Settings(termios* line) const;

private:
    int32_t m_PortNumber;
    int m_Master = -1;
    int m_Slave = -1;
    std::string m_SlavePath;
};

}  // namespace testsupport
