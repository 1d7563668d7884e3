#pragma once
// The preview window on the X display named by DISPLAY. The window library ends the whole
// process when that display cannot be used, so the X server is asked before every window call.
// The first time it does not answer there is one warning, and no preview for the rest of the run.
//
// Neither library has a time-out, so both are called on a window thread that capture can leave
// behind. It starts with the first image and, like the window, ends with the process.

#include <memory>

namespace cv {
class Mat;
}

namespace ovk {

class PreviewWindow {
public:
    // Shows the image at a quarter of its size; the first call opens the window. Returns once it
    // is drawn, or when the display has been given up.
    void show(const cv::Mat& image);

private:
    struct Shared;

    static void windowLoop(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared;
    bool given_up = false;
};

}  // namespace ovk
