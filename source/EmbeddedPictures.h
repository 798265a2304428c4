#pragma once

#include <BinaryData.h>

/** The two pictures compiled into the program, under the names the program's code uses. The build
    generates the data and its byte counts from the files in resources/. */
namespace BinaryData
{
    /** The download symbol drawn in every grid cell (resources/download-icon.png). */
    inline const char* const& temp_binary_data_1 = downloadicon_png;
    constexpr int temp_binary_data_1Size = downloadicon_pngSize;

    /** The white wordmark drawn on the black header (resources/quillmoor-wordmark.png). */
    inline const char* const& temp_binary_data_2 = quillmoorwordmark_png;
    constexpr int temp_binary_data_2Size = quillmoorwordmark_pngSize;
}
