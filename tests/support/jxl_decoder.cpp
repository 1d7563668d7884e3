/*
 * Decodes a whole JPEG XL file with libjxl into 8-bit pixels plus its size, channel count and
 * colour encoding. The decoder reports one event at a time, and the loop answers each until
 * success or an error ends it. Failures come back as text in image.error.
 */
#include "tests/support/jxl_decoder.hpp"

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>

#include "tests/support/fixtures.hpp"

namespace ovk::test {

DecodedImage decodeJxlFile(const std::filesystem::path& path) {
    DecodedImage image;
    const std::string file = readFile(path);
    // The decoder reads from this buffer without copying it, so it is declared first and outlives
    // the decoder.
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    JxlDecoder* dec = decoder.get();
    if (JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                           JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec, bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
        image.error = "decoder setup failed";
        return image;
    }
    JxlDecoderCloseInput(dec);

    // One channel is a placeholder until the basic info arrives, which precedes the request for an
    // output buffer. The final 0 asks for rows without padding.
    JxlPixelFormat format{1, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    bool have_image = false;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
        if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            JxlDecoderGetBasicInfo(dec, &info);
            image.width = info.xsize;
            image.height = info.ysize;
            image.color_channels = info.num_color_channels;
            format.num_channels = info.num_color_channels;
        } else if (status == JXL_DEC_COLOR_ENCODING) {
            // This fails when the colours are described only by an ICC profile that has no encoded
            // equivalent.
            if (JxlDecoderGetColorAsEncodedProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                                   &image.color) != JXL_DEC_SUCCESS) {
                image.error = "no encoded colour profile";
                return image;
            }
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            std::size_t size = 0;
            // With packed 8-bit rows, a 4 by 2 image with 3 channels needs 24 bytes.
            JxlDecoderImageOutBufferSize(dec, &format, &size);
            image.pixels.assign(size, 0);
            JxlDecoderSetImageOutBuffer(dec, &format, image.pixels.data(), size);
        } else if (status == JXL_DEC_FULL_IMAGE) {
            have_image = true;
        } else if (status == JXL_DEC_SUCCESS) {
            // Success only means the input was processed to its end, so a full image must have
            // been seen as well.
            image.ok = have_image;
            if (!have_image) image.error = "no image in the file";
            return image;
        } else {
            image.error = status == JXL_DEC_NEED_MORE_INPUT ? "file is truncated" : "decode error";
            return image;
        }
    }
}

}  // namespace ovk::test
