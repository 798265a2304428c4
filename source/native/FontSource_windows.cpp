#include "FontSource.h"
#include "HarfBuzz.h"

#include <windows.h>

#include <utility>
#include <list>
#include <map>
#include <vector>

// Fonts as Windows programs get them: GDI's installed fonts (under Wine, the fonts Wine offers,
// the machine's fontconfig fonts among them). GDI names no font files, so a face is given by its
// file's bytes, read with GetFontData.
namespace
{
    // Table tags as GetFontData takes them: the tag's bytes in file order, read as a little-endian
    // number.
    constexpr DWORD collectionTag = 0x66637474;          // "ttcf", the whole file of a collection
    constexpr DWORD characterMapTag = 0x70616d63;        // "cmap"
    constexpr DWORD profileTag = 0x7078616d;             // "maxp", which holds the number of glyphs
    constexpr uint32_t collectionSignature = 0x74746366; // "ttcf" at the start of a collection's file

    /** A memory device context with one font selected, released with it. */
    class SelectedFont
    {
    public:
        explicit SelectedFont (const juce::String& family)
        {
            LOGFONTW request {};
            request.lfHeight = -64;
            request.lfWeight = FW_NORMAL;
            request.lfCharSet = DEFAULT_CHARSET;
            request.lfOutPrecision = OUT_TT_ONLY_PRECIS;
            family.substring (0, LF_FACESIZE - 1).copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (request.lfFaceName), sizeof (request.lfFaceName));

            context = CreateCompatibleDC (nullptr);
            font = CreateFontIndirectW (&request);

            if (context != nullptr && font != nullptr)
                previous = SelectObject (context, font);
        }

        ~SelectedFont()
        {
            if (previous != nullptr)
                SelectObject (context, previous);

            if (font != nullptr)
                DeleteObject (font);

            if (context != nullptr)
                DeleteDC (context);
        }

        /** GDI answers a family it lacks with another: true only when it chose the one asked for. */
        bool isFamily (const juce::String& family) const
        {
            return getChosenFamily().equalsIgnoreCase (family);
        }

        /** The family GDI chose for the name asked for; empty when it chose none. */
        juce::String getChosenFamily() const
        {
            if (previous == nullptr)
                return {};

            WCHAR chosen[LF_FACESIZE] {};
            GetTextFaceW (context, LF_FACESIZE, chosen);
            return juce::String (chosen);
        }

        /** The first bytes (all with size 0) of a table of the font; with tag 0, of the font itself
            (in a collection, from its own table directory on); with collectionTag, of the
            collection's whole file. Empty when GDI has no such data. */
        juce::MemoryBlock read (DWORD tag, DWORD size = 0) const
        {
            if (size == 0)
            {
                size = GetFontData (context, tag, 0, nullptr, 0);

                if (size == GDI_ERROR || size == 0)
                    return {};
            }

            juce::MemoryBlock data (size);

            if (GetFontData (context, tag, 0, data.getData(), size) != size)
                return {};

            return data;
        }

    private:
        HDC context = nullptr;
        HFONT font = nullptr;
        HGDIOBJ previous = nullptr;

        JUCE_DECLARE_NON_COPYABLE (SelectedFont)
    };

    uint32_t readBigEndian (const juce::MemoryBlock& data, size_t offset, int bytes)
    {
        if (offset + (size_t) bytes > data.getSize())
            return 0;

        uint32_t value = 0;

        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | static_cast<const uint8_t*> (data.getData())[offset + (size_t) i];

        return value;
    }

    /** Whether a face of a collection carries the family's name (as its family or its
        typographic family, in any language). */
    bool isNamed (hb_face_t* face, const juce::String& family)
    {
        unsigned int count = 0;
        auto* entries = hb_ot_name_list_names (face, &count);

        for (unsigned int i = 0; i < count; ++i)
        {
            if (entries[i].name_id != HB_OT_NAME_ID_FONT_FAMILY && entries[i].name_id != HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY)
                continue;

            char name[256] {};
            unsigned int size = sizeof (name);
            hb_ot_name_get_utf8 (face, entries[i].name_id, entries[i].language, &size, name);

            if (family.equalsIgnoreCase (juce::String::fromUTF8 (name)))
                return true;
        }

        return false;
    }

    /** Which face of a collection GDI selected: the one whose table directory (with its offsets
        into the collection's file) is what GDI reads as the start of the font itself; where GDI
        reads the collection's start instead (as Wine does), the first face named as the family. */
    unsigned int findFaceInCollection (const SelectedFont& font, const juce::String& family, const juce::MemoryBlock& collection)
    {
        auto tables = readBigEndian (font.read (0, 12), 4, 2);
        auto directory = font.read (0, (DWORD) (12 + 16 * tables));
        auto faces = juce::jmin (readBigEndian (collection, 8, 4), (uint32_t) 0xffff);

        for (uint32_t i = 0; i < faces && ! directory.isEmpty(); ++i)
        {
            auto offset = (size_t) readBigEndian (collection, 12 + 4 * i, 4);

            if (offset + directory.getSize() <= collection.getSize()
                && memcmp (static_cast<const char*> (collection.getData()) + offset, directory.getData(), directory.getSize()) == 0)
                return (unsigned int) i;
        }

        HarfBuzz::Owned<hb_blob_t> blob (hb_blob_create (static_cast<const char*> (collection.getData()), (unsigned int) collection.getSize(), HB_MEMORY_MODE_READONLY, nullptr, nullptr));

        for (uint32_t i = 0; i < faces; ++i)
        {
            HarfBuzz::Owned<hb_face_t> face (hb_face_create (blob.get(), i));

            if (isNamed (face.get(), family))
                return (unsigned int) i;
        }

        return 0;
    }

    /** The regular face GDI gives for the family, with its file's bytes; nothing when GDI has no
        font of that name. */
    std::optional<FontSource::Face> readFace (const juce::String& family)
    {
        SelectedFont font (family);

        if (! font.isFamily (family))
            return std::nullopt;

        FontSource::Face face;
        face.family = family;
        face.data = font.read (collectionTag);

        if (readBigEndian (face.data, 0, 4) == collectionSignature)
            face.index = findFaceInCollection (font, family, face.data);
        else
            face.data = font.read (0);

        if (face.data.isEmpty())
            return std::nullopt;

        return face;
    }

    struct SetDeleter
    {
        void operator() (hb_set_t* set) const noexcept { hb_set_destroy (set); }
    };

    using CharacterSet = std::unique_ptr<hb_set_t, SetDeleter>;

    /** The characters the family's regular face maps to glyphs, from its character map (the table
        the text engine shapes with; GDI's own coverage query speaks UTF-16 and cannot name the
        characters beyond the first plane, emoji and rarer ideographs among them). Empty when there
        is no such family. */
    CharacterSet readCoverage (const juce::String& family)
    {
        CharacterSet characters (hb_set_create());
        SelectedFont font (family);

        if (! font.isFamily (family))
            return characters;

        // The character map alone, with the number of glyphs it may map to.
        HarfBuzz::Owned<hb_face_t> face (hb_face_builder_create());

        for (auto tag : { characterMapTag, profileTag })
        {
            auto table = font.read (tag);

            if (table.isEmpty())
                return characters;

            HarfBuzz::Owned<hb_blob_t> blob (hb_blob_create (static_cast<const char*> (table.getData()), (unsigned int) table.getSize(), HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr));
            hb_face_builder_add_table (face.get(), tag == characterMapTag ? HB_TAG ('c', 'm', 'a', 'p') : HB_TAG ('m', 'a', 'x', 'p'), blob.get());
        }

        hb_face_collect_unicodes (face.get(), characters.get());
        return characters;
    }

    /** Windows' own fallback families for a script, in its order, and what the name of another
        installed family made for the script usually holds (how the fonts Wine offers are told
        apart). */
    struct ScriptFonts
    {
        juce::juce_wchar first, last;
        std::vector<const char*> families;
        const char* hint;
    };

    const std::vector<ScriptFonts>& getScriptFonts()
    {
        static const std::vector<const char*> japanese { "Yu Gothic UI", "Yu Gothic", "Meiryo", "MS Gothic" };
        static const std::vector<const char*> chinese { "Microsoft YaHei", "SimSun" };
        static const std::vector<const char*> korean { "Malgun Gothic", "Gulim" };
        static const std::vector<const char*> middleEastern { "Segoe UI", "Tahoma" };
        static const std::vector<const char*> thai { "Leelawadee UI", "Tahoma" };
        static const std::vector<const char*> devanagari { "Nirmala UI", "Mangal" };
        static const std::vector<const char*> emoji { "Segoe UI Emoji", "Segoe UI Symbol" };

        static const std::vector<ScriptFonts> scripts {
            { 0x0590, 0x05ff, middleEastern, "Hebrew" },
            { 0xfb1d, 0xfb4f, middleEastern, "Hebrew" },
            { 0x0600, 0x06ff, middleEastern, "Arabic" },
            { 0x0750, 0x077f, middleEastern, "Arabic" },
            { 0x08a0, 0x08ff, middleEastern, "Arabic" },
            { 0xfb50, 0xfdff, middleEastern, "Arabic" },
            { 0xfe70, 0xfeff, middleEastern, "Arabic" },
            { 0x0900, 0x097f, devanagari, "Devanagari" },
            { 0xa8e0, 0xa8ff, devanagari, "Devanagari" },
            { 0x0e00, 0x0e7f, thai, "Thai" },
            { 0x1100, 0x11ff, korean, "KR" },
            { 0x3130, 0x318f, korean, "KR" },
            { 0xa960, 0xa97f, korean, "KR" },
            { 0xac00, 0xd7ff, korean, "KR" },
            { 0x3040, 0x30ff, japanese, "JP" },
            { 0x31f0, 0x31ff, japanese, "JP" },
            { 0xff66, 0xff9f, japanese, "JP" },
            { 0x2e80, 0x2fdf, chinese, "SC" },
            { 0x3000, 0x303f, chinese, "SC" },
            { 0x3400, 0x4dbf, chinese, "SC" },
            { 0x4e00, 0x9fff, chinese, "SC" },
            { 0xf900, 0xfaff, chinese, "SC" },
            { 0xff00, 0xff65, chinese, "SC" },
            { 0x20000, 0x3134f, chinese, "SC" },
            { 0x2300, 0x23ff, emoji, "Emoji" },
            { 0x2600, 0x27bf, emoji, "Emoji" },
            { 0x2b00, 0x2bff, emoji, "Emoji" },
            { 0x1f000, 0x1faff, emoji, "Emoji" },
        };

        return scripts;
    }

    const ScriptFonts* findScriptFonts (juce::juce_wchar character)
    {
        for (auto& script : getScriptFonts())
            if (character >= script.first && character <= script.last)
                return &script;

        return nullptr;
    }

    /** What the searches keep: each family's coverage, the choice made for each character and
        the faces last given. Each is bounded: the families by what is installed, the choices and
        faces by a count. */
    class Fonts
    {
    public:
        std::optional<FontSource::Face> getFace (const juce::String& family)
        {
            if (family.isEmpty())
                return std::nullopt;

            for (auto kept = faces.begin(); kept != faces.end(); ++kept)
            {
                if (kept->first == family)
                {
                    faces.splice (faces.begin(), faces, kept);
                    return faces.front().second;
                }
            }

            // A collection of CJK faces is some 20 MB: only the last few are held.
            faces.emplace_front (family, readFace (family));

            if (faces.size() > maxFacesKept)
                faces.pop_back();

            return faces.front().second;
        }

        juce::String chooseFallback (juce::juce_wchar character)
        {
            auto known = choices.find (character);

            if (known != choices.end())
                return known->second;

            if (choices.size() >= maxChoicesKept)
                choices.clear();

            auto chosen = searchFallback (character);
            choices[character] = chosen;
            return chosen;
        }

        juce::String chooseEmojiFamily()
        {
            if (covers ("Segoe UI Emoji", 0x1f600))
                return "Segoe UI Emoji";

            return findInstalled ("Emoji", [] (const juce::String& family) { return family.containsIgnoreCase ("Emoji"); });
        }

    private:
        static constexpr size_t maxFacesKept = 4;
        static constexpr size_t maxChoicesKept = 4096;

        std::list<std::pair<juce::String, std::optional<FontSource::Face>>> faces;
        std::map<juce::juce_wchar, juce::String> choices;
        std::map<juce::String, CharacterSet> coverage;
        std::optional<std::vector<juce::String>> installed;

        bool covers (const juce::String& family, juce::juce_wchar character)
        {
            auto& characters = coverage[family];

            if (characters == nullptr)
                characters = readCoverage (family);

            return hb_set_has (characters.get(), (hb_codepoint_t) character);
        }

        juce::String searchFallback (juce::juce_wchar character)
        {
            auto* script = findScriptFonts (character);

            if (script != nullptr)
                for (auto* family : script->families)
                    if (covers (family, character))
                        return family;

            return findInstalled (script != nullptr ? script->hint : nullptr,
                                  [this, character] (const juce::String& family) { return covers (family, character); });
        }

        /** The installed family that passes the test, preferring one whose name carries the
            script's hint, then a sans-serif one (the cell's text is set in sans-serif), then the
            plainest (the shortest name: "Noto Sans Thai" before its "Looped" and "UI" forms);
            among equals the first by name, so that the choice does not hang on the order the fonts
            were installed in. */
        template <typename Test>
        juce::String findInstalled (const char* hint, Test&& passes)
        {
            juce::String best;
            auto bestScore = std::make_pair (-1, 0);

            for (auto& family : getInstalled())
            {
                auto serifOrMono = family.containsIgnoreCase ("Serif") || family.containsIgnoreCase ("Mono");
                auto style = (family.containsWholeWordIgnoreCase ("Sans") && ! serifOrMono ? 2 : 0) + (serifOrMono ? 0 : 1);
                auto score = std::make_pair ((hint != nullptr && family.containsWholeWordIgnoreCase (hint) ? 4 : 0) + style, -family.length());

                if (score > bestScore && passes (family))
                {
                    best = family;
                    bestScore = score;
                }
            }

            return best;
        }

        static int CALLBACK addFamily (const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM names)
        {
            // Of every kind: what counts is the character map read from the font's data, which
            // GDI gives for a colour bitmap font too (Wine lists Noto Color Emoji as a raster
            // font). A name starting with "@" is a family's vertical form.
            juce::String family (font->lfFaceName);

            if (! family.startsWithChar ('@'))
                reinterpret_cast<juce::StringArray*> (names)->addIfNotAlreadyThere (family);

            return 1;
        }

        const std::vector<juce::String>& getInstalled()
        {
            if (! installed.has_value())
            {
                juce::StringArray names;
                LOGFONTW request {};
                request.lfCharSet = DEFAULT_CHARSET;

                if (auto* context = CreateCompatibleDC (nullptr))
                {
                    EnumFontFamiliesExW (context, &request, addFamily, reinterpret_cast<LPARAM> (&names), 0);
                    DeleteDC (context);
                }

                names.sortNatural();
                installed.emplace (names.begin(), names.end());
            }

            return *installed;
        }
    };

    Fonts& getFonts()
    {
        static Fonts fonts;
        return fonts;
    }
}

std::optional<FontSource::Face> FontSource::findFace (const juce::String& family)
{
    if (auto face = getFonts().getFace (family))
        return face;

    // A name the system maps to another family (Wine maps the framework's default to one of its
    // own): the face the framework itself draws with then.
    return getFonts().getFace (SelectedFont (family).getChosenFamily());
}

std::optional<FontSource::Face> FontSource::findFallback (juce::juce_wchar character)
{
    auto& fonts = getFonts();
    return fonts.getFace (fonts.chooseFallback (character));
}

std::optional<FontSource::Face> FontSource::findEmojiFace()
{
    auto& fonts = getFonts();
    return fonts.getFace (fonts.chooseEmojiFamily());
}
