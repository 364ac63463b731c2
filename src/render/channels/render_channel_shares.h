// Pass targets that show another channel's picture instead of holding a copy of it.
//
// A technique that gives its input back unchanged used to copy that input into its last target,
// for the next technique to read. A share does without the copy: the target's colour record
// names the texture of the channel whose own storage holds the picture (the owner) for as long
// as a reader of the target is still to come; every draw that samples the target takes the
// record at draw time and so reads the owner. Before the owner's picture changes, the first
// share still to be read takes a real copy and the other shares of it follow that one, unless the
// change is a copy that replaces the whole picture and its own readers come later than theirs:
// that copy then waits until they have run. A share ends when its own channel is written again,
// when its last reader has run, or with its target.
//
// Positions are flush positions: frame x 74 + channel, rising through a frame's flush.
#pragma once

#include <cstdint>

// The position of `channel` in flush frame `frame`.
int64_t RenderChannelShare_Position(int64_t frame, int32_t channel);

// Makes `target` show the picture `source` shows now, until `lastRead`. False, with nothing
// changed, when the two colour textures differ in size or format or one is missing: the caller
// copies then. `target` must not be drawn into while it shares (its frame buffer keeps its own
// storage).
bool RenderChannelShare_Begin(int32_t target, int32_t source, int64_t now, int64_t lastRead);
// To be called before anything writes the colour of `channel`: ends its own share and hands a
// copy of its picture to the shares of it that are still to be read.
void RenderChannelShare_BeforeWrite(int32_t channel, int64_t now);
// Instead of saving the picture `target` shows now for the shares of it still to be read (a
// copy), waits with the copy of `source` into `target`, which replaces that whole picture, until
// they have been read: the first Expire after them makes it. False, with nothing changed, when no
// share of `target` is still to be read, when one is read at or after `before` (where the new
// picture is first read), or when either channel shares or waits itself: the caller copies then.
// Whatever writes `source` or `target` or reads `target` outside the shares first makes the copy
// (BeforeWrite, BeforeRead), and so does SettleAll.
bool RenderChannelShare_DeferCopy(int32_t target, int32_t source, int64_t now, int64_t before);
// Before `channel`'s picture is read other than through a share: makes its waiting copy.
void RenderChannelShare_BeforeRead(int32_t channel, int64_t now);
// Makes every waiting copy (the end of a flush).
void RenderChannelShare_SettleAll(int64_t now);
// Ends the shares whose last reader ran before `now`, then makes the copies that waited for them.
void RenderChannelShare_Expire(int64_t now);
// Ends the channel's share and the shares of it, without copies (its target goes away); a copy
// waiting to go into it is dropped, one waiting to come from it is made first.
void RenderChannelShare_Forget(int32_t channel);
// The channel whose storage holds the picture `channel` shows: itself unless it shares.
int32_t RenderChannelShare_Owner(int32_t channel);
// The colour copy of `source` into `target` (the same size), as it is.
void RenderChannel_CopyColour(int32_t source, int32_t target);
