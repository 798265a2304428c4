#pragma once

/*  The text engine shapes with HarfBuzz. JUCE 8 compiles a copy of its own into the program, with
    global symbols, so a build on JUCE 8 uses that copy's headers and links no other HarfBuzz (two
    copies in one program would clash); a build on JUCE 7 uses the system's. */
#if QUILLMOOR_HARFBUZZ_FROM_JUCE
 #include <juce_graphics/fonts/harfbuzz/hb.h>
 #include <juce_graphics/fonts/harfbuzz/hb-ot.h>
#else
 #include <hb.h>
 #include <hb-ot.h>
#endif

#include <memory>

/** HarfBuzz objects owned as std::unique_ptr. */
namespace HarfBuzz
{
    struct Deleter
    {
        void operator() (hb_blob_t* blob) const noexcept { hb_blob_destroy (blob); }
        void operator() (hb_face_t* face) const noexcept { hb_face_destroy (face); }
        void operator() (hb_font_t* font) const noexcept { hb_font_destroy (font); }
        void operator() (hb_buffer_t* buffer) const noexcept { hb_buffer_destroy (buffer); }
        void operator() (hb_draw_funcs_t* funcs) const noexcept { hb_draw_funcs_destroy (funcs); }
    };

    template <typename Object>
    using Owned = std::unique_ptr<Object, Deleter>;
}
