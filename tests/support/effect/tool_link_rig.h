// An in-memory tool link on the current environment: the test plays the authoring tool, posting
// messages into the link's receive buffer and reading what the runtime sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effect/core/qm_variant.h"
#include "effect/core/qmx_message_buffer.h"

namespace testsupport {

// One message the runtime sent: its routing words and its values as text and as integers.
struct SentMessage {
    int32_t destination;
    int32_t code;
    int32_t source;
    std::string text[5];
    int32_t number[5];
};

class ToolLinkRig {
public:
    // Installs a link with the buffer capacities on g_QmxEnv (which must exist).
    ToolLinkRig(int32_t sendCapacity = 64, int32_t receiveCapacity = 64);
    ~ToolLinkRig();
    ToolLinkRig(const ToolLinkRig&) = delete;
    ToolLinkRig& operator=(const ToolLinkRig&) = delete;

    // A message from the tool to `destination`; values not given are the integer 0.
    bool Post(int32_t destination, int32_t code, const std::vector<QmVariant>& values);
    // Everything in the send buffer, lowest slot first; the buffer is emptied.
    std::vector<SentMessage> TakeSent();
    // Messages still waiting in the receive buffer.
    int32_t Waiting() const;
    QmxPontel& Link() { return *m_Link; }

private:
    QmxPontel* m_Link;
};

}  // namespace testsupport
