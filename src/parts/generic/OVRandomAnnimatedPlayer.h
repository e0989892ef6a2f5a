#pragma once
// OVRandomAnnimatedPlayer: a player of the random animated part (see OVAnnimatedPlayer.h)
// with the rectangle in which its effect is placed (x, y, width, height; 0, 0, 0, 0 keeps
// the part's own rectangle). Assign also copies the rectangle.
#include "parts/generic/OVAnnimatedPlayer.h"

namespace Orvix {

class OVRandomAnnimatedPlayer : public OVAnnimatedPlayer {
public:
    OVRandomAnnimatedPlayer() = default;
    ~OVRandomAnnimatedPlayer() override;

    using OVAnnimatedPlayer::Assign;
    virtual void Assign(const OVRandomAnnimatedPlayer& other);

    void SetRect(float x, float y, float w, float h);
    const float* Rect() const { return mRect; }

private:
    float mRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace Orvix
