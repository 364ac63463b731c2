/*
 * Lets a test stand in for the authoring tool without a real connection. The constructor puts a
 * new link on g_QmxEnv, Post fills the receive buffer that Waiting counts, and TakeSent drains the
 * send buffer. The rig owns the link and takes it off the environment before deleting it.
 */
#include "support/effect/tool_link_rig.h"

#include "effect/core/qmx_env.h"

namespace testsupport {

ToolLinkRig::ToolLinkRig(int32_t sendCapacity, int32_t receiveCapacity)
    : m_Link(new QmxPontel(sendCapacity, receiveCapacity)) {
    g_QmxEnv->SetLink(m_Link);
}

ToolLinkRig::~ToolLinkRig() {
    // The environment may already be gone or hold another link, which must stay in place.
    if (g_QmxEnv != nullptr && g_QmxEnv->GetLink() == m_Link) g_QmxEnv->SetLink(nullptr);
    m_Link->DeleteThis(1);
}

bool ToolLinkRig::Post(int32_t destination, int32_t code, const std::vector<QmVariant>& values) {
    QmVariant v[5] = {QmVariant(0), QmVariant(0), QmVariant(0), QmVariant(0), QmVariant(0)};
    // Values past the fifth are ignored.
    for (size_t i = 0; i < values.size() && i < 5; ++i) v[i] = values[i];
    return m_Link->GetReceiveBuffer()->Post(destination, code, 0, v[0], v[1], v[2], v[3], v[4]) != 0;
}

std::vector<SentMessage> ToolLinkRig::TakeSent() {
    std::vector<SentMessage> sent;
    QmxMessageBuffer* buffer = m_Link->GetSendBuffer();
    for (int32_t i = 0; i < buffer->GetCapacity(); ++i) {
        QmxMessageBlock* block = buffer->GetSlot(i);
        if (block == nullptr || block->IsInUse() == 0) continue;
        SentMessage m{block->GetClass(), block->GetCode(), block->GetSender(), {}, {}};
        for (int32_t n = 0; n < 5; ++n) {
            // Block values are numbered from 1, the arrays from 0.
            QmVariant value = block->GetValue(n + 1);
            m.number[n] = value.GetInt();
            m.text[n] = value.GetString();
        }
        sent.push_back(m);
    }
    // The slots are released only after their values are copied out.
    buffer->ReleaseAll();
    return sent;
}

int32_t ToolLinkRig::Waiting() const {
    QmxMessageBuffer* buffer = m_Link->GetReceiveBuffer();
    int32_t count = 0;
    for (int32_t i = 0; i < buffer->GetCapacity(); ++i) {
        QmxMessageBlock* block = buffer->GetSlot(i);
        if (block != nullptr && block->IsInUse() != 0) ++count;
    }
    return count;
}

}  // namespace testsupport
