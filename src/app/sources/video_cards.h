#pragma once

namespace qv {

struct App;
struct Item;

// Opening a video card: a video file in the frame grabber, a video-site link in the video
// player, each a helper window of this program. False for other cards, which open elsewhere,
// and for a video file whose grabber could not start (the error is on standard error).
bool open_video_card(App& app, const Item& item);

}  // namespace qv
