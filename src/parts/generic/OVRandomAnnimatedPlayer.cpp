/*
 * Carries a placement rectangle along with the base player's state; assigning through a base-class
 * reference runs the base version and leaves the rectangle alone.
 */
#include "parts/generic/OVRandomAnnimatedPlayer.h"

namespace Orvix {

OVRandomAnnimatedPlayer::~OVRandomAnnimatedPlayer() = default;

void OVRandomAnnimatedPlayer::Assign(const OVRandomAnnimatedPlayer& other) {
    OVAnnimatedPlayer::Assign(other);
    for (int i = 0; i < 4; ++i) mRect[i] = other.mRect[i];
}

void OVRandomAnnimatedPlayer::SetRect(float x, float y, float w, float h) {
    mRect[0] = x;
    mRect[1] = y;
    mRect[2] = w;
    mRect[3] = h;
}

}  // namespace Orvix
