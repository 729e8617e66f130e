/*
 * Names tracks and channels by song origin; a note not 16 bytes stops the build.
 */
#include "song.h"

static_assert(sizeof(song_note) == 16, "a note takes 16 bytes");

const char* track_word(song_origin origin) {
  return origin == song_origin::notated_score ? "part" : "track";
}

const char* channel_word(song_origin origin) {
  return origin == song_origin::notated_score ? "voice" : "channel";
}
