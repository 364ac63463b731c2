// What the keyboard and mouse servers share: opening and releasing their system device, and the
// doubly linked client lists of the input servers.
#pragma once

#include <cstdint>

#include "platform/dinput/dinput.h"

// DirectInput8Create, CreateDevice, SetDataFormat, the cooperative level (non-exclusive,
// foreground) and a first Acquire. Prints "DirectInput8 Create Error." or "CreateDevice Error."
// and returns 0 on failure; whatever was created stays in the out pointers for the release.
int32_t VoInputOpenSystemDevice(REFGUID guid, const DIDATAFORMAT* format, HWND window, IDirectInput8A** input,
                                IDirectInputDevice8A** device);
// Unacquires and releases the device, releases the interface and nulls both.
void VoInputReleaseSystemDevice(IDirectInput8A** input, IDirectInputDevice8A** device);

// Client lists: each client has m_Next and m_Previous; the head is the server's.
template <typename Client>
void VoInputLinkClient(Client*& head, Client* client) {
    client->m_Previous = nullptr;
    client->m_Next = head;
    if (head != nullptr) head->m_Previous = client;
    head = client;
}

template <typename Client>
void VoInputUnlinkClient(Client*& head, Client* client) {
    if (client->m_Previous != nullptr) {
        client->m_Previous->m_Next = client->m_Next;
    } else if (head == client) {
        head = client->m_Next;
    }
    if (client->m_Next != nullptr) client->m_Next->m_Previous = client->m_Previous;
    client->m_Next = client->m_Previous = nullptr;
}

// A server that goes away before its clients leaves them unlinked and without a server, so that
// a late client neither touches the freed server nor breaks the list.
template <typename Client>
void VoInputDetachClients(Client*& head) {
    while (head != nullptr) {
        Client* client = head;
        head = client->m_Next;
        client->m_Next = client->m_Previous = nullptr;
        client->DetachServer();
    }
}

// Repeat settings of the keyboard and mouse clients: an interval below 1 is stored as 1; the
// interval argument is returned unchanged.
inline int32_t VoInputSetRepeat(int32_t* delaySlot, int32_t* intervalSlot, int32_t delay, int32_t interval) {
    *delaySlot = delay;
    *intervalSlot = interval < 1 ? 1 : interval;
    return interval;
}
