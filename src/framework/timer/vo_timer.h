// Two high-resolution timer channels over the performance counter: channel 0 for general timing,
// channel 1 for frame timing (started by the application).
//
// Every operation takes the channel first; a channel other than 0 or 1 has frequency 1 and
// elapsed time 0. The conversions compute the exact product before dividing, so they hold over
// any uptime.
#pragma once

#include <cstdint>

inline constexpr int32_t VO_TIMER_CHANNEL_COUNT = 2;

// 1 on success; 0 when the counter cannot be read or the channel is invalid.
int32_t VoTimerInit(int32_t channel);
void VoTimerRestart(int32_t channel);
void VoTimerReset(int32_t channel);
uint64_t VoTimerGetElapsedTicks(int32_t channel);
uint64_t VoTimerGetFrequency(int32_t channel);
uint64_t VoTimerTicksToUs(int32_t channel, uint64_t ticks);
uint64_t VoTimerTicksToMs(int32_t channel, uint64_t ticks);
uint64_t VoTimerUsToTicks(int32_t channel, uint64_t microseconds);
uint64_t VoTimerMsToTicks(int32_t channel, uint64_t milliseconds);
// second - first, modulo 2^64.
uint64_t VoTimerDiff(uint64_t first, uint64_t second);
// A held channel does not read the counter: its elapsed time starts at 0 (again at every init and
// restart) and moves only by VoTimerAdvanceHeld, so that code reading it sees the same times in
// every run. Its frequency stays the counter's.
void VoTimerHold(int32_t channel, bool held);
bool VoTimerIsHeld(int32_t channel);
void VoTimerAdvanceHeld(int32_t channel, uint64_t ticks);

inline int32_t VoTimer0Init() {
    return VoTimerInit(0);
}
inline void VoTimer0Restart() {
    VoTimerRestart(0);
}
inline void VoTimer0Reset() {
    VoTimerReset(0);
}
inline uint64_t VoTimer0GetElapsedTicks() {
    return VoTimerGetElapsedTicks(0);
}
inline uint64_t VoTimer0GetFrequency() {
    return VoTimerGetFrequency(0);
}
inline uint64_t VoTimer0TicksToUs(uint64_t ticks) {
    return VoTimerTicksToUs(0, ticks);
}
inline uint64_t VoTimer0TicksToMs(uint64_t ticks) {
    return VoTimerTicksToMs(0, ticks);
}
inline uint64_t VoTimer0UsToTicks(uint64_t microseconds) {
    return VoTimerUsToTicks(0, microseconds);
}
inline uint64_t VoTimer0MsToTicks(uint64_t milliseconds) {
    return VoTimerMsToTicks(0, milliseconds);
}

inline int32_t VoTimer1Init() {
    return VoTimerInit(1);
}
inline void VoTimer1Restart() {
    VoTimerRestart(1);
}
inline void VoTimer1Reset() {
    VoTimerReset(1);
}
inline uint64_t VoTimer1GetElapsedTicks() {
    return VoTimerGetElapsedTicks(1);
}
inline uint64_t VoTimer1GetFrequency() {
    return VoTimerGetFrequency(1);
}
inline uint64_t VoTimer1TicksToUs(uint64_t ticks) {
    return VoTimerTicksToUs(1, ticks);
}
inline uint64_t VoTimer1TicksToMs(uint64_t ticks) {
    return VoTimerTicksToMs(1, ticks);
}
inline uint64_t VoTimer1UsToTicks(uint64_t microseconds) {
    return VoTimerUsToTicks(1, microseconds);
}
inline uint64_t VoTimer1MsToTicks(uint64_t milliseconds) {
    return VoTimerMsToTicks(1, milliseconds);
}

// Other names the game's code uses for the same operations.
inline int32_t VoTimer_InitChannel(int32_t channel) {
    return VoTimerInit(channel);
}
inline void VoTimer_Restart(int32_t channel) {
    VoTimerRestart(channel);
}
inline uint64_t VoTimer_GetTicks(int32_t channel) {
    return VoTimerGetElapsedTicks(channel);
}
inline uint64_t VoTimer_TicksToMicroseconds(int32_t channel, uint64_t ticks) {
    return VoTimerTicksToUs(channel, ticks);
}
