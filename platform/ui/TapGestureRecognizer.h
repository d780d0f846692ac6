#pragma once
// Recognises a number of taps, each made with the same number of fingers, the
// next tap starting soon after the last one ended and no finger wandering off.
#include "platform/ui/GestureRecognizer.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kMaxTapInterval = 0.35;  // seconds from one tap's end to the next's start
    static constexpr double kMaxMovement = 10.0;      // points a finger may move during a tap

    using GestureRecognizer::GestureRecognizer;

    unsigned long numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(unsigned long count) { touchesRequired_ = count; }
    long numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(long count) { tapsRequired_ = count; }

    void touchesBegan(const std::vector<Touch>& touches, double timestamp) override;
    void touchesMoved(const std::vector<Touch>& touches, double timestamp) override;
    void touchesEnded(const std::vector<Touch>& touches, double timestamp) override;
    void reset() override;

private:
    struct Finger {
        int identifier;
        Point start;
        Point last;
        bool down;
    };
    Finger* findFinger(int identifier);
    bool anyFingerDown() const;
    Point centroid() const;

    unsigned long touchesRequired_ = 1;
    long tapsRequired_ = 1;
    std::vector<Finger> fingers_;  // every finger of the tap under way
    long tapsDone_ = 0;
    double lastTapEnd_ = 0;
};

}  // namespace ui
