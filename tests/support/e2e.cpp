#include "tests/support/e2e.hpp"

#include <jxl/decode.h>

#include <algorithm>

#include "tests/support/capture.hpp"

namespace ovk::test {

ChildOptions isolatedRun(const std::filesystem::path& dir) {
    ChildOptions o;
    o.cwd = dir.string();
    o.env["HOME"] = dir.string();
    o.env["XDG_CONFIG_HOME"] = std::nullopt;
    o.env["XDG_DATA_HOME"] = (dir / "data").string();
    o.env["OVK_CONFIG"] = std::nullopt;
    o.env["OVK_MQTT_USER"] = std::nullopt;
    o.env["OVK_MQTT_PW"] = std::nullopt;
    o.env["DISPLAY"] = std::nullopt;
    o.env["WAYLAND_DISPLAY"] = std::nullopt;
    return o;
}

std::optional<int> exitAndWait(ChildProcess& child, std::chrono::milliseconds deadline) {
    child.write("exit\n");
    const auto code = child.wait(deadline);
    if (code) child.drain();
    return code;
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".jxl") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

ImageSize decodeJxlSize(const std::filesystem::path& file) {
    const std::string bytes = readFile(file);
    ImageSize size;
    JxlDecoder* dec = JxlDecoderCreate(nullptr);
    if (JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO) == JXL_DEC_SUCCESS &&
        JxlDecoderSetInput(dec, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                           bytes.size()) == JXL_DEC_SUCCESS) {
        JxlDecoderCloseInput(dec);
        if (JxlDecoderProcessInput(dec) == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(dec, &info) == JXL_DEC_SUCCESS) {
                size = {info.xsize, info.ysize, info.num_color_channels};
            }
        }
    }
    JxlDecoderDestroy(dec);
    return size;
}

bool inOrder(const std::string& text, const std::vector<std::string>& needles, std::string* why) {
    std::string::size_type from = 0;
    for (const auto& needle : needles) {
        const auto at = text.find(needle, from);
        if (at == std::string::npos) {
            if (why) {
                *why = text.find(needle) == std::string::npos ? "missing: " + needle
                                                              : "out of order: " + needle;
            }
            return false;
        }
        from = at + needle.size();
    }
    return true;
}

}  // namespace ovk::test
