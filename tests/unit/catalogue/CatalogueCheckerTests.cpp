#include "CatalogueChecker.h"
#include "CatalogueDocuments.h"
#include "HttpFetch.h"
#include "CatalogueLoader.h"
#include "LinkOpener.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
    /** One catalogue and everything said about it: the checker's exact output and exit code, and
        the lines the program itself writes on its standard error when it reads the same source.
        In the texts, {server} stands for the test server's address. */
    struct CheckCase
    {
        const char* name;
        const char* catalogue;  // served as <name>.json; nullptr when the source is a behaviour of the server
        const char* sourcePath; // what is checked, on the test server; nullptr: /<name>.json
        const char* findings;
        int exitCode;
        const char* programSays = nullptr; // nullptr: not run through the program
        bool installed = false;            // run the installed executable instead of the class in process
        const char* jsonSource = nullptr;  // the source as --json gives it, when it is not the source as given
    };

// What stands in for a character that must not reach a terminal: U+FFFD in UTF-8.
#define MARK "\xef\xbf\xbd"

    // Picture names are found in the served folders: the test pictures, and the demo's banners.
    const CheckCase checkCases[] = {
        { "typos",
          R"({ "Main Banner": [ { "Image URL": "banner-winter-sale.png", "Link URL": "https://www.quillmoor.example/sale" } ],
               "Footers": [ { "Image Url": "footer-newsletter.png", "Link URL": "https://www.quillmoor.example/news" } ],
               "Plugins": [ { "Name": "Fernwave", "Description": "Delay", "Image URL": "red.png",
                              "Product Page URL": "https://www.quillmoor.example/fernwave",
                              "WIN URL": "https://www.quillmoor.example/fernwave.exe", "Mac URL": "https://www.quillmoor.example/fernwave.dmg" } ] })",
          nullptr,
          "info catalogue: 0 main banners, 1 footer, 1 plug-in\n"
          "warning \"Main Banner\": not a key the program reads; did you mean \"Main Banners\"?\n"
          "error Main Banners: missing: the banner band shows a turning spinner for good\n"
          "warning Footers[0].\"Image Url\": not a key the program reads; did you mean \"Image URL\"?\n"
          "error Footers[0].\"Image URL\": missing: no picture is shown\n"
          "warning Plugins[0].\"Mac URL\": not a key the program reads; did you mean \"MAC URL\"?\n"
          "info Plugins[0].\"Image URL\": PNG, 40 x 30 pixels, 98 bytes\n"
          "warning Plugins[0].\"Image URL\": stretched: 40 x 30 pixels (1.33 : 1) fill the picture slot's 128 x 108 (1.19 : 1) at the opening size 1280 x 720 (proportions 12 % apart): draw it 1.19 : 1\n"
          "error Plugins[0].\"MAC URL\": missing: a click on the download icon on macOS and Linux does nothing\n"
          "info catalogue: 1 of 2 pictures shown, 3.5 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 718 bytes (0.7 KiB): the catalogue's 620 and the pictures' 98; the pictures take 0.0 s at 20 Mbit/s and 0.0 s at 2 Mbit/s, of the 120 s they have\n"
          "3 errors, 4 warnings\n",
          1, nullptr, true },

        { "pictures",
          R"({ "Main Banners": [ { "Image URL": "banner-winter-sale.png", "Link URL": "https://www.quillmoor.example/a" },
                                 { "Image URL": "red.png", "Link URL": "https://www.quillmoor.example/b" },
                                 { "Image URL": "missing.png", "Link URL": "https://www.quillmoor.example/c" } ],
               "Footers": [ { "Image URL": "truncated.png", "Link URL": "https://www.quillmoor.example/d" },
                            { "Image URL": "huge.png", "Link URL": "https://www.quillmoor.example/e" } ],
               "Plugins": [ { "Name": "Tidecomb", "Image URL": "http://127.0.0.1:9/refused.png",
                              "Product Page URL": "https://www.quillmoor.example/f", "WIN URL": "https://www.quillmoor.example/g/win", "MAC URL": "https://www.quillmoor.example/g" } ] })",
          nullptr,
          "info catalogue: 3 main banners, 2 footers, 1 plug-in\n"
          "info Main Banners[0].\"Image URL\": PNG, 1280 x 135 pixels, 31837 bytes\n"
          "info Main Banners[1].\"Image URL\": PNG, 40 x 30 pixels, 98 bytes\n"
          "warning Main Banners[1].\"Image URL\": stretched: 40 x 30 pixels (1.33 : 1) fill the banner band's 1280 x 135 (9.48 : 1) at the opening size 1280 x 720 (proportions 86 % apart): draw it 9.48 : 1\n"
          "error Main Banners[2].\"Image URL\": not shown: not a PNG, JPEG or GIF picture (128 bytes beginning \"<!DOCTYPE html>.\"); the server answered HTTP 404\n"
          "error Footers[0].\"Image URL\": not shown: damaged PNG data\n"
          "error Footers[1].\"Image URL\": not shown: too large: 60000 x 60000 pixels (the limit is 16384 pixels a side and 64 megapixels)\n"
          "error Plugins[0].\"Image URL\": not shown: no answer: connection refused or host unreachable\n"
          "info catalogue: 2 of 6 pictures shown, 678.5 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 39112 bytes (38.2 KiB): the catalogue's 944 and the pictures' 38168; the pictures take 0.0 s at 20 Mbit/s and 0.2 s at 2 Mbit/s, of the 3 s they have\n"
          "4 errors, 1 warning\n",
          1,
          "quillmoor-installer: picture {server}/missing.png: not a PNG, JPEG or GIF picture (128 bytes beginning \"<!DOCTYPE html>.\"); the server answered HTTP 404\n"
          "quillmoor-installer: picture {server}/truncated.png: damaged PNG data\n"
          "quillmoor-installer: picture {server}/huge.png: too large: 60000 x 60000 pixels (the limit is 16384 pixels a side and 64 megapixels)\n"
          "quillmoor-installer: picture http://127.0.0.1:9/refused.png: no answer: connection refused or host unreachable\n" },

        { "links",
          R"({ "Main Banners": [ { "Image URL": "banner-winter-sale.png", "Link URL": "" } ],
               "Footers": [ { "Image URL": "footer-newsletter.png", "Link URL": "mailto:news@quillmoor.example" } ],
               "Plugins": [ { "Name": "", "Image URL": "green.jpg", "Product Page URL": "file:///etc/passwd",
                              "WIN URL": "https://www.quillmoor.example/peat-drive.exe", "MAC URL": "http://www.quillmoor.example/peat-drive.dmg" } ] })",
          nullptr,
          "info catalogue: 1 main banner, 1 footer, 1 plug-in\n"
          "info Main Banners[0].\"Image URL\": PNG, 1280 x 135 pixels, 31837 bytes\n"
          "error Main Banners[0].\"Link URL\": empty: a click on the banner does nothing\n"
          "info Footers[0].\"Image URL\": PNG, 1280 x 90 pixels, 7892 bytes\n"
          "error Footers[0].\"Link URL\": \"mailto:news@quillmoor.example\" is not an http or https address with a host: a click on the footer does nothing\n"
          "warning Plugins[0].\"Name\": no name: the grid cell shows none\n"
          "info Plugins[0].\"Image URL\": JPEG, 36 x 20 pixels, 298 bytes\n"
          "warning Plugins[0].\"Image URL\": stretched: 36 x 20 pixels (1.8 : 1) fill the picture slot's 128 x 108 (1.19 : 1) at the opening size 1280 x 720 (proportions 52 % apart): draw it 1.19 : 1\n"
          "error Plugins[0].\"Product Page URL\": \"file:///etc/passwd\" is not an http or https address with a host: a click on the plug-in's picture does nothing\n"
          "warning Plugins[0].\"MAC URL\": http, not https: the download icon on macOS and Linux opens a page without encryption\n"
          "info catalogue: 3 of 3 pictures shown, 1.1 MiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 40555 bytes (39.6 KiB): the catalogue's 528 and the pictures' 40027; the pictures take 0.0 s at 20 Mbit/s and 0.2 s at 2 Mbit/s, of the 3 s they have\n"
          "3 errors, 3 warnings\n",
          1 },

        // The text box at the opening size holds the name and three lines of description; the
        // lines are broken where the texts break them, so no font's widths decide the count.
        { "descriptions",
          R"({ "Main Banners": [], "Footers": [],
               "Plugins": [ { "Name": "Fernwave", "Description": "One\nTwo\nThree", "Image URL": "red.png",
                              "Product Page URL": "https://www.quillmoor.example/a", "WIN URL": "https://www.quillmoor.example/b/win", "MAC URL": "https://www.quillmoor.example/b" },
                            { "Name": "Tidecomb", "Description": "One\nTwo\nThree\nFour", "Image URL": "red.png",
                              "Product Page URL": "https://www.quillmoor.example/c", "WIN URL": "https://www.quillmoor.example/d/win", "MAC URL": "https://www.quillmoor.example/d" },
                            { "Name": "", "Description": "1\n2\n3\n4\n5\n6", "Image URL": "red.png",
                              "Product Page URL": "https://www.quillmoor.example/e", "WIN URL": "https://www.quillmoor.example/f/win", "MAC URL": "https://www.quillmoor.example/f" } ] })",
          nullptr,
          "info catalogue: 0 main banners, 0 footers, 3 plug-ins\n"
          "warning Main Banners: empty: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "info Plugins[0].\"Image URL\": PNG, 40 x 30 pixels, 98 bytes\n"
          "warning Plugins[0].\"Image URL\": stretched: 40 x 30 pixels (1.33 : 1) fill the picture slot's 128 x 108 (1.19 : 1) at the opening size 1280 x 720 (proportions 12 % apart): draw it 1.19 : 1\n"
          "info Plugins[1].\"Image URL\": PNG, 40 x 30 pixels, 98 bytes\n"
          "warning Plugins[1].\"Image URL\": stretched: 40 x 30 pixels (1.33 : 1) fill the picture slot's 128 x 108 (1.19 : 1) at the opening size 1280 x 720 (proportions 12 % apart): draw it 1.19 : 1\n"
          "warning Plugins[1].\"Description\": too long for its text box at the opening size 1280 x 720: \"Tidecomb\" takes 5 lines where 4 fit (the name and 3 of description); the rest spills into the rows above and below\n"
          "warning Plugins[2].\"Name\": no name: the grid cell shows none\n"
          "info Plugins[2].\"Image URL\": PNG, 40 x 30 pixels, 98 bytes\n"
          "warning Plugins[2].\"Image URL\": stretched: 40 x 30 pixels (1.33 : 1) fill the picture slot's 128 x 108 (1.19 : 1) at the opening size 1280 x 720 (proportions 12 % apart): draw it 1.19 : 1\n"
          "warning Plugins[2].\"Description\": too long for its text box at the opening size 1280 x 720: the plug-in without a name takes 7 lines where 4 fit (the name and 3 of description); the rest spills into the rows above and below\n"
          "info catalogue: 3 of 3 pictures shown, 10.5 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 1274 bytes (1.2 KiB): the catalogue's 980 and the pictures' 294; the pictures take 0.0 s at 20 Mbit/s and 0.0 s at 2 Mbit/s, of the 3 s they have\n"
          "0 errors, 8 warnings\n",
          0 },

        // Links a browser is not handed: white space in the path, no host before the port.
        { "link-refusals",
          R"({ "Main Banners": [ { "Image URL": "banner-winter-sale.png", "Link URL": "https://www.quillmoor.example/summer sale" } ],
               "Footers": [ { "Image URL": "footer-newsletter.png", "Link URL": "https://:8080/news" } ], "Plugins": [] })",
          nullptr,
          "info catalogue: 1 main banner, 1 footer, 0 plug-ins\n"
          "warning Plugins: empty: the grid stays empty\n"
          "info Main Banners[0].\"Image URL\": PNG, 1280 x 135 pixels, 31837 bytes\n"
          "error Main Banners[0].\"Link URL\": \"https://www.quillmoor.example/summer sale\" holds white space, a control or an invisible character, or bytes that are not UTF-8: a click on the banner does nothing\n"
          "info Footers[0].\"Image URL\": PNG, 1280 x 90 pixels, 7892 bytes\n"
          "error Footers[0].\"Link URL\": \"https://:8080/news\" has no host name: a click on the footer does nothing\n"
          "info catalogue: 2 of 2 pictures shown, 1.1 MiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 40018 bytes (39.1 KiB): the catalogue's 289 and the pictures' 39729; the pictures take 0.0 s at 20 Mbit/s and 0.2 s at 2 Mbit/s, of the 3 s they have\n"
          "2 errors, 1 warning\n",
          1 },

        { "lists",
          R"({ "Main Banners": "none", "Footers": [], "Plugins": [ 7, [ "x" ], null, { "Name": "Heathclip",
               "Image URL": "blue.gif", "Product Page URL": "https://www.quillmoor.example/h", "WIN URL": "https://www.quillmoor.example/i/win", "MAC URL": "https://www.quillmoor.example/i" } ],
               "plugins": [] })",
          nullptr,
          "info catalogue: 0 main banners, 0 footers, 1 plug-in\n"
          "warning \"plugins\": not a key the program reads; did you mean \"Plugins\"?\n"
          "error Main Banners: is a text, not an array: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "error Plugins[0]: is a number, not an object: skipped\n"
          "error Plugins[1]: is an array, not an object: skipped\n"
          "error Plugins[2]: is null, not an object: skipped\n"
          "info Plugins[3].\"Image URL\": GIF, 24 x 12 pixels, 56 bytes\n"
          "warning Plugins[3].\"Image URL\": stretched: 24 x 12 pixels (2 : 1) fill the picture slot's 128 x 108 (1.19 : 1) at the opening size 1280 x 720 (proportions 69 % apart): draw it 1.19 : 1\n"
          "info catalogue: 1 of 1 pictures shown, 0.8 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 399 bytes (0.4 KiB): the catalogue's 343 and the pictures' 56; the pictures take 0.0 s at 20 Mbit/s and 0.0 s at 2 Mbit/s, of the 3 s they have\n"
          "4 errors, 3 warnings\n",
          1 },

        { "syntax-error",
          "{\n  \"Plugins\": [\n    { \"Name\": \"A\" }\n    { \"Name\": \"B\" }\n  ]\n}\n",
          nullptr,
          "error catalogue: unreadable, the storefront stays empty: not JSON: line 4, column 5: expected ',' or ']'\n"
          "1 error, 0 warnings\n",
          2,
          "quillmoor-installer: catalogue {server}/syntax-error.json: not JSON: line 4, column 5: expected ',' or ']'\n" },

        { "html-body", nullptr, "/status/404/none",
          "error catalogue: unreadable, the storefront stays empty: not JSON: line 1, column 1: expected '{' or '[' (the body looks like an HTML page); the server answered HTTP 404\n"
          "1 error, 0 warnings\n",
          2,
          "quillmoor-installer: catalogue {server}/status/404/none: not JSON: line 1, column 1: expected '{' or '[' (the body looks like an HTML page); the server answered HTTP 404\n" },

        { "empty-body", nullptr, "/empty/",
          "error catalogue: unreadable, the storefront stays empty: empty body\n"
          "1 error, 0 warnings\n",
          2,
          "quillmoor-installer: catalogue {server}/empty/: empty body\n" },

        { "nul-first", nullptr, "/nul/typos.json",
          "error catalogue: unreadable, the storefront stays empty: the body begins with a NUL byte\n"
          "1 error, 0 warnings\n",
          2 },

        // Catalogues refused at their headers or stopped at the catalogue's 4 MiB, each with its reason.
        { "header-flood", nullptr, "/header-flood/lines/typos.json",
          "error catalogue: not fetched: refused: response headers larger than 64 KiB (after HTTP 200)\n"
          "1 error, 0 warnings\n",
          2,
          "quillmoor-installer: catalogue {server}/header-flood/lines/typos.json: refused: response headers larger than 64 KiB (after HTTP 200)\n" },

        { "header-line", nullptr, "/header-flood/line/typos.json",
          "error catalogue: not fetched: refused: response headers larger than 64 KiB (after HTTP 200)\n"
          "1 error, 0 warnings\n",
          2 },

        { "250-mib", nullptr, "/pad-unannounced/250/",
          "error catalogue: not fetched: refused: body larger than 4 MiB (after HTTP 200)\n"
          "1 error, 0 warnings\n",
          2,
          "quillmoor-installer: catalogue {server}/pad-unannounced/250/: refused: body larger than 4 MiB (after HTTP 200)\n" },

        { "gzip-inflated", nullptr, "/gzip-transfer/250/",
          "error catalogue: not fetched: refused: a compressed transfer coding, which was not asked for (after HTTP 200)\n"
          "1 error, 0 warnings\n",
          2 },

        // With the tests' windows (1 s, and 3 s for the pictures): a picture below the minimum rate,
        // one above it that takes 6 s, and one that is not asked for once the time has run out.
        { "slow-pictures",
          R"({ "Main Banners": [], "Footers": [],
               "Plugins": [ { "Name": "A", "Image URL": "trickle/100/noise.png", "Product Page URL": "https://www.quillmoor.example/a", "WIN URL": "https://www.quillmoor.example/a.exe", "MAC URL": "https://www.quillmoor.example/a.dmg" },
                            { "Name": "B", "Image URL": "drip/512/250/noise.png", "Product Page URL": "https://www.quillmoor.example/b", "WIN URL": "https://www.quillmoor.example/b.exe", "MAC URL": "https://www.quillmoor.example/b.dmg" },
                            { "Name": "C", "Image URL": "red.png", "Product Page URL": "https://www.quillmoor.example/c", "WIN URL": "https://www.quillmoor.example/c.exe", "MAC URL": "https://www.quillmoor.example/c.dmg" } ] })",
          nullptr,
          "info catalogue: 0 main banners, 0 footers, 3 plug-ins\n"
          "warning Main Banners: empty: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "error Plugins[0].\"Image URL\": not shown: given up: stalled: fewer than 1 KiB received in 1 s (after HTTP 200)\n"
          "error Plugins[1].\"Image URL\": not shown: not fetched in time: the 3 s the pictures have from the catalogue's arrival ran out\n"
          "error Plugins[2].\"Image URL\": not shown: not fetched in time: the 3 s the pictures have from the catalogue's arrival ran out\n"
          "info catalogue: 0 of 3 pictures shown, 0.0 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 809 bytes (0.8 KiB): the catalogue's 809 and the pictures' 0; the pictures take 0.0 s at 20 Mbit/s and 0.0 s at 2 Mbit/s, of the 3 s they have\n"
          "3 errors, 2 warnings\n",
          1,
          "quillmoor-installer: picture {server}/trickle/100/noise.png: given up: stalled: fewer than 1 KiB received in 1 s (after HTTP 200)\n"
          "quillmoor-installer: picture {server}/drip/512/250/noise.png: not fetched in time: the 3 s the pictures have from the catalogue's arrival ran out\n"
          "quillmoor-installer: picture {server}/red.png: not fetched in time: the 3 s the pictures have from the catalogue's arrival ran out\n" },
        // Pictures that fail after their decoding was charged keep their work charged: twenty-four
        // 16-bit PNGs cut short spend the catalogue's work, the twenty-fifth is not decoded; and one
        // whose work alone is beyond a picture's.
        { "decoding-work",
          R"({ "Main Banners": [], "Footers": [], "Plugins": [
               { "Name": "A", "Image URL": "big-16-bit-first-rows.png?n=0", "Product Page URL": "https://www.quillmoor.example/a", "WIN URL": "https://www.quillmoor.example/a.exe", "MAC URL": "https://www.quillmoor.example/a.dmg" },
               { "Name": "B", "Image URL": "big-16-bit-first-rows.png?n=1", "Product Page URL": "https://www.quillmoor.example/b", "WIN URL": "https://www.quillmoor.example/b.exe", "MAC URL": "https://www.quillmoor.example/b.dmg" },
               { "Name": "C", "Image URL": "big-16-bit-first-rows.png?n=2", "Product Page URL": "https://www.quillmoor.example/c", "WIN URL": "https://www.quillmoor.example/c.exe", "MAC URL": "https://www.quillmoor.example/c.dmg" },
               { "Name": "D", "Image URL": "big-16-bit-first-rows.png?n=3", "Product Page URL": "https://www.quillmoor.example/d", "WIN URL": "https://www.quillmoor.example/d.exe", "MAC URL": "https://www.quillmoor.example/d.dmg" },
               { "Name": "E", "Image URL": "big-16-bit-first-rows.png?n=4", "Product Page URL": "https://www.quillmoor.example/e", "WIN URL": "https://www.quillmoor.example/e.exe", "MAC URL": "https://www.quillmoor.example/e.dmg" },
               { "Name": "F", "Image URL": "big-16-bit-first-rows.png?n=5", "Product Page URL": "https://www.quillmoor.example/f", "WIN URL": "https://www.quillmoor.example/f.exe", "MAC URL": "https://www.quillmoor.example/f.dmg" },
               { "Name": "G", "Image URL": "big-16-bit-first-rows.png?n=6", "Product Page URL": "https://www.quillmoor.example/g", "WIN URL": "https://www.quillmoor.example/g.exe", "MAC URL": "https://www.quillmoor.example/g.dmg" },
               { "Name": "H", "Image URL": "big-16-bit-first-rows.png?n=7", "Product Page URL": "https://www.quillmoor.example/h", "WIN URL": "https://www.quillmoor.example/h.exe", "MAC URL": "https://www.quillmoor.example/h.dmg" },
               { "Name": "I", "Image URL": "big-16-bit-first-rows.png?n=8", "Product Page URL": "https://www.quillmoor.example/i", "WIN URL": "https://www.quillmoor.example/i.exe", "MAC URL": "https://www.quillmoor.example/i.dmg" },
               { "Name": "J", "Image URL": "big-16-bit-first-rows.png?n=9", "Product Page URL": "https://www.quillmoor.example/j", "WIN URL": "https://www.quillmoor.example/j.exe", "MAC URL": "https://www.quillmoor.example/j.dmg" },
               { "Name": "K", "Image URL": "big-16-bit-first-rows.png?n=10", "Product Page URL": "https://www.quillmoor.example/k", "WIN URL": "https://www.quillmoor.example/k.exe", "MAC URL": "https://www.quillmoor.example/k.dmg" },
               { "Name": "L", "Image URL": "big-16-bit-first-rows.png?n=11", "Product Page URL": "https://www.quillmoor.example/l", "WIN URL": "https://www.quillmoor.example/l.exe", "MAC URL": "https://www.quillmoor.example/l.dmg" },
               { "Name": "M", "Image URL": "big-16-bit-first-rows.png?n=12", "Product Page URL": "https://www.quillmoor.example/m", "WIN URL": "https://www.quillmoor.example/m.exe", "MAC URL": "https://www.quillmoor.example/m.dmg" },
               { "Name": "N", "Image URL": "big-16-bit-first-rows.png?n=13", "Product Page URL": "https://www.quillmoor.example/n", "WIN URL": "https://www.quillmoor.example/n.exe", "MAC URL": "https://www.quillmoor.example/n.dmg" },
               { "Name": "O", "Image URL": "big-16-bit-first-rows.png?n=14", "Product Page URL": "https://www.quillmoor.example/o", "WIN URL": "https://www.quillmoor.example/o.exe", "MAC URL": "https://www.quillmoor.example/o.dmg" },
               { "Name": "P", "Image URL": "big-16-bit-first-rows.png?n=15", "Product Page URL": "https://www.quillmoor.example/p", "WIN URL": "https://www.quillmoor.example/p.exe", "MAC URL": "https://www.quillmoor.example/p.dmg" },
               { "Name": "Q", "Image URL": "big-16-bit-first-rows.png?n=16", "Product Page URL": "https://www.quillmoor.example/q", "WIN URL": "https://www.quillmoor.example/q.exe", "MAC URL": "https://www.quillmoor.example/q.dmg" },
               { "Name": "R", "Image URL": "big-16-bit-first-rows.png?n=17", "Product Page URL": "https://www.quillmoor.example/r", "WIN URL": "https://www.quillmoor.example/r.exe", "MAC URL": "https://www.quillmoor.example/r.dmg" },
               { "Name": "S", "Image URL": "big-16-bit-first-rows.png?n=18", "Product Page URL": "https://www.quillmoor.example/s", "WIN URL": "https://www.quillmoor.example/s.exe", "MAC URL": "https://www.quillmoor.example/s.dmg" },
               { "Name": "T", "Image URL": "big-16-bit-first-rows.png?n=19", "Product Page URL": "https://www.quillmoor.example/t", "WIN URL": "https://www.quillmoor.example/t.exe", "MAC URL": "https://www.quillmoor.example/t.dmg" },
               { "Name": "U", "Image URL": "big-16-bit-first-rows.png?n=20", "Product Page URL": "https://www.quillmoor.example/u", "WIN URL": "https://www.quillmoor.example/u.exe", "MAC URL": "https://www.quillmoor.example/u.dmg" },
               { "Name": "V", "Image URL": "big-16-bit-first-rows.png?n=21", "Product Page URL": "https://www.quillmoor.example/v", "WIN URL": "https://www.quillmoor.example/v.exe", "MAC URL": "https://www.quillmoor.example/v.dmg" },
               { "Name": "W", "Image URL": "big-16-bit-first-rows.png?n=22", "Product Page URL": "https://www.quillmoor.example/w", "WIN URL": "https://www.quillmoor.example/w.exe", "MAC URL": "https://www.quillmoor.example/w.dmg" },
               { "Name": "X", "Image URL": "big-16-bit-first-rows.png?n=23", "Product Page URL": "https://www.quillmoor.example/x", "WIN URL": "https://www.quillmoor.example/x.exe", "MAC URL": "https://www.quillmoor.example/x.dmg" },
               { "Name": "Y", "Image URL": "big-16-bit-first-rows.png?n=24", "Product Page URL": "https://www.quillmoor.example/y", "WIN URL": "https://www.quillmoor.example/y.exe", "MAC URL": "https://www.quillmoor.example/y.dmg" },
               { "Name": "Z", "Image URL": "big-16-bit-cut.png", "Product Page URL": "https://www.quillmoor.example/z", "WIN URL": "https://www.quillmoor.example/z.exe", "MAC URL": "https://www.quillmoor.example/z.dmg" } ] })",
          nullptr,
          "info catalogue: 0 main banners, 0 footers, 26 plug-ins\n"
          "warning Main Banners: empty: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "error Plugins[0].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[1].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[2].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[3].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[4].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[5].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[6].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[7].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[8].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[9].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[10].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[11].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[12].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[13].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[14].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[15].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[16].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[17].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[18].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[19].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[20].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[21].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[22].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[23].\"Image URL\": not shown: damaged PNG data\n"
          "error Plugins[24].\"Image URL\": not shown: not decoded, the decoding work for all pictures together is spent: 16384 x 2048 pixels in PNG takes 302 million pixel passes, 252 million of 7500 million left\n"
          "error Plugins[25].\"Image URL\": not shown: too much decoding work: 16384 x 4096 pixels in PNG takes 604 million pixel passes (the limit is 360 million pixel passes a picture, and 500 JPEG scans)\n"
          "info catalogue: 0 of 26 pictures shown, 0.0 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "warning catalogue: every customer downloads 822745 bytes (803.5 KiB): the catalogue's 6712 and the pictures' 816033; the pictures take 0.3 s at 20 Mbit/s and 3.3 s at 2 Mbit/s, of the 3 s they have: on a slow line the pictures still on their way then are never shown\n"
          "26 errors, 3 warnings\n",
          1,
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=0: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=1: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=2: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=3: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=4: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=5: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=6: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=7: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=8: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=9: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=10: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=11: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=12: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=13: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=14: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=15: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=16: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=17: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=18: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=19: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=20: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=21: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=22: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=23: damaged PNG data\n"
          "quillmoor-installer: picture {server}/big-16-bit-first-rows.png?n=24: not decoded, the decoding work for all pictures together is spent: 16384 x 2048 pixels in PNG takes 302 million pixel passes, 252 million of 7500 million left\n"
          "quillmoor-installer: picture {server}/big-16-bit-cut.png: too much decoding work: 16384 x 4096 pixels in PNG takes 604 million pixel passes (the limit is 360 million pixel passes a picture, and 500 JPEG scans)\n" },

        // C0 and C1 controls (CSI among them), a right-to-left override, a line separator and an
        // encoded lone surrogate (as JUCE 7's reader turns a "\ud800" into; JUCE 8's refuses the
        // escape), in keys, links and a picture's address: each shown as a mark.
        { "unsafe-characters",
          R"({ "\u001b[31mBanners": [], "Main Banners": [], "Footers": [],
               "Plugins": [ { "Nam\u202ee\u0085": "x", "Image URL": "missing\u009b\u202e\u2028.png",
                              "Product Page URL": "https://www.quillmoor.example/)"
          "\xed\xa0\x80"
          R"(",
                              "WIN URL": "https://www.quillmoor.example/win", "MAC URL": "https://www.quillmoor.example/\u0007\u009c\u009d" } ] })",
          nullptr,
          "info catalogue: 0 main banners, 0 footers, 1 plug-in\n"
          "warning \"" MARK "[31mBanners\": not a key the program reads\n"
          "warning Main Banners: empty: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "warning Plugins[0].\"Nam" MARK "e" MARK "\": not a key the program reads; did you mean \"Name\"?\n"
          "warning Plugins[0].\"Name\": no name: the grid cell shows none\n"
          "error Plugins[0].\"Image URL\": not shown: not a PNG, JPEG or GIF picture (128 bytes beginning \"<!DOCTYPE html>.\"); the server answered HTTP 404\n"
          "error Plugins[0].\"Product Page URL\": \"https://www.quillmoor.example/" MARK "\" holds white space, a control or an invisible character, or bytes that are not UTF-8: a click on the plug-in's picture does nothing\n"
          "error Plugins[0].\"MAC URL\": \"https://www.quillmoor.example/" MARK MARK MARK "\" holds white space, a control or an invisible character, or bytes that are not UTF-8: a click on the download icon on macOS and Linux does nothing\n"
          "info catalogue: 0 of 1 pictures shown, 0.0 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 546 bytes (0.5 KiB): the catalogue's 418 and the pictures' 128; the pictures take 0.0 s at 20 Mbit/s and 0.0 s at 2 Mbit/s, of the 120 s they have\n"
          "3 errors, 5 warnings\n",
          1,
          "quillmoor-installer: picture {server}/missing" MARK MARK MARK ".png: not a PNG, JPEG or GIF picture (128 bytes beginning \"<!DOCTYPE html>.\"); the server answered HTTP 404\n",
          true },

        // A BEL and an encoded lone surrogate in the command line's source.
        { "unsafe-source", nullptr, "/\a\xed\xa0\x80.json",
          "error catalogue: unreadable, the storefront stays empty: not JSON: line 1, column 1: expected '{' or '[' (the body looks like an HTML page); the server answered HTTP 404\n"
          "1 error, 0 warnings\n",
          2, nullptr, true, "{server}/" MARK MARK ".json" },

        { "array-root", "[ { \"Plugins\": [] } ]", nullptr,
          "error catalogue: unreadable, the storefront stays empty: the document is an array, not an object\n"
          "1 error, 0 warnings\n",
          2 },

        // A 3200 x 2400 photo (the server's uncompressed 1-bit PNG, 962 KB) for a plug-in: 7.7 times
        // the pixels of its slot at the largest window, and more than a 2 Mbit/s line brings in the
        // tests' 3 s; its 4 : 3 shape is stretched to the slot's. On the 4K screen the checker tells
        // of it is kept at the 386 x 326 drawn there, 3 bytes a pixel.
        { "oversized-picture",
          R"({ "Main Banners": [], "Footers": [],
               "Plugins": [ { "Name": "Fernwave", "Image URL": "blank-png/3200/2400/photo.png",
                              "Product Page URL": "https://www.quillmoor.example/a", "WIN URL": "https://www.quillmoor.example/b/win", "MAC URL": "https://www.quillmoor.example/b" } ] })",
          nullptr,
          "info catalogue: 0 main banners, 0 footers, 1 plug-in\n"
          "warning Main Banners: empty: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "info Plugins[0].\"Image URL\": PNG, 3200 x 2400 pixels, 962538 bytes\n"
          "warning Plugins[0].\"Image URL\": much larger than it is ever shown: 3200 x 2400 pixels, 962538 bytes, are 7.7 times the pixels of the picture slot's 999 x 999 at the largest window, 9999 x 6666, and every customer downloads them for its 128 x 108 at the opening size 1280 x 720\n"
          "warning Plugins[0].\"Image URL\": stretched: 3200 x 2400 pixels (1.33 : 1) fill the picture slot's 128 x 108 (1.19 : 1) at the opening size 1280 x 720 (proportions 12 % apart): draw it 1.19 : 1\n"
          "info catalogue: 1 of 1 pictures shown, 369.3 KiB of memory decoded on a 3840 x 2160 screen (the budget for all pictures together is 1 GiB); 1 picture is at least twice as wide or as high as that screen draws it, and is kept at that size (22.0 MiB as decoded)\n"
          "warning catalogue: every customer downloads 962879 bytes (940.3 KiB): the catalogue's 341 and the pictures' 962538; the pictures take 0.4 s at 20 Mbit/s and 3.9 s at 2 Mbit/s, of the 3 s they have: on a slow line the pictures still on their way then are never shown\n"
          "0 errors, 5 warnings\n",
          0 },

        // Square and 4 : 3 pictures in the slot of about 1.19 : 1, and one drawn for it.
        { "picture-shapes",
          R"({ "Main Banners": [], "Footers": [],
               "Plugins": [ { "Name": "A", "Image URL": "blank-png/256/256/square.png", "Product Page URL": "https://www.quillmoor.example/a", "WIN URL": "https://www.quillmoor.example/a.exe", "MAC URL": "https://www.quillmoor.example/a.dmg" },
                            { "Name": "B", "Image URL": "blank-png/400/300/four-three.png", "Product Page URL": "https://www.quillmoor.example/b", "WIN URL": "https://www.quillmoor.example/b.exe", "MAC URL": "https://www.quillmoor.example/b.dmg" },
                            { "Name": "C", "Image URL": "blank-png/256/216/drawn-for-it.png", "Product Page URL": "https://www.quillmoor.example/c", "WIN URL": "https://www.quillmoor.example/c.exe", "MAC URL": "https://www.quillmoor.example/c.dmg" } ] })",
          nullptr,
          "info catalogue: 0 main banners, 0 footers, 3 plug-ins\n"
          "warning Main Banners: empty: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "info Plugins[0].\"Image URL\": PNG, 256 x 256 pixels, 8516 bytes\n"
          "warning Plugins[0].\"Image URL\": stretched: 256 x 256 pixels (1 : 1) fill the picture slot's 128 x 108 (1.19 : 1) at the opening size 1280 x 720 (proportions 16 % apart): draw it 1.19 : 1\n"
          "info Plugins[1].\"Image URL\": PNG, 400 x 300 pixels, 15368 bytes\n"
          "warning Plugins[1].\"Image URL\": stretched: 400 x 300 pixels (1.33 : 1) fill the picture slot's 128 x 108 (1.19 : 1) at the opening size 1280 x 720 (proportions 12 % apart): draw it 1.19 : 1\n"
          "info Plugins[2].\"Image URL\": PNG, 256 x 216 pixels, 7196 bytes\n"
          "info catalogue: 3 of 3 pictures shown, 705.6 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 31933 bytes (31.2 KiB): the catalogue's 853 and the pictures' 31080; the pictures take 0.0 s at 20 Mbit/s and 0.1 s at 2 Mbit/s, of the 3 s they have\n"
          "0 errors, 4 warnings\n",
          0 },

        // Plain http from another machine (0.0.0.0 refuses at once), and from this one, which
        // crosses no network.
        { "plain-http",
          R"({ "Main Banners": [ { "Image URL": "http://0.0.0.0:9/banner.png", "Link URL": "https://www.quillmoor.example/a" } ],
               "Footers": [ { "Image URL": "http://localhost:9/footer.png", "Link URL": "https://www.quillmoor.example/b" } ], "Plugins": [] })",
          nullptr,
          "info catalogue: 1 main banner, 1 footer, 0 plug-ins\n"
          "warning Plugins: empty: the grid stays empty\n"
          "error Main Banners[0].\"Image URL\": not shown: no answer: connection refused or host unreachable\n"
          "warning Main Banners[0].\"Image URL\": http, not https: any network on the way can change or replace the picture customers see\n"
          "error Footers[0].\"Image URL\": not shown: no answer: connection refused or host unreachable\n"
          "info catalogue: 0 of 2 pictures shown, 0.0 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 259 bytes (0.3 KiB): the catalogue's 259 and the pictures' 0; the pictures take 0.0 s at 20 Mbit/s and 0.0 s at 2 Mbit/s, of the 3 s they have\n"
          "2 errors, 2 warnings\n",
          1 },

        // A proxy that wants a password, and a network's login page that a redirect leads to.
        { "proxy-password", nullptr, "/status/407/none",
          "error catalogue: unreadable, the storefront stays empty: the proxy asks for a password (HTTP 407)\n"
          "1 error, 0 warnings\n",
          2,
          "quillmoor-installer: catalogue {server}/status/407/none: the proxy asks for a password (HTTP 407)\n" },

        { "login-page", nullptr, "/redirect/2/status/200/none",
          "error catalogue: unreadable, the storefront stays empty: redirected to an HTML page at 127.0.0.1 (a login page?); redirected: {server}/redirect/2/status/200/none -> {server}/redirect/1/status/200/none -> {server}/redirect/0/status/200/none\n"
          "1 error, 0 warnings\n",
          2, nullptr, true },

        // A catalogue that came with an error status is shown all the same.
        { "error-status", R"({ "Main Banners": [], "Footers": [], "Plugins": [] })", "/status/503/error-status.json",
          "info catalogue: 0 main banners, 0 footers, 0 plug-ins\n"
          "warning catalogue: the server answered HTTP 503, an error, yet the storefront reads the body it sent all the same: while the server errs, customers may get another body, or none\n"
          "warning Main Banners: empty: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "warning Plugins: empty: the grid stays empty\n"
          "info catalogue: 0 of 0 pictures shown, 0.0 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 52 bytes (0.1 KiB): the catalogue's 52 and the pictures' 0; the pictures take 0.0 s at 20 Mbit/s and 0.0 s at 2 Mbit/s, of the 3 s they have\n"
          "0 errors, 4 warnings\n",
          0 },

        // Words longer than a line: broken between their letters, so nothing runs out of the box (a
        // name in the left column, a description in the right); only the lines are counted.
        { "unbroken-words",
          R"({ "Main Banners": [], "Footers": [],
               "Plugins": [ { "Name": "FernwaveFernwaveFernwaveFernwaveFernwaveFernwaveFernwave", "Image URL": "blank-png/256/216/a.png",
                              "Product Page URL": "https://www.quillmoor.example/a", "WIN URL": "https://www.quillmoor.example/a.exe", "MAC URL": "https://www.quillmoor.example/a.dmg" },
                            { "Name": "Tidecomb", "Description": "Short words first, then TidecombTidecombTidecombTidecombTidecombTidecombTidecomb",
                              "Image URL": "blank-png/256/216/b.png",
                              "Product Page URL": "https://www.quillmoor.example/b", "WIN URL": "https://www.quillmoor.example/b.exe", "MAC URL": "https://www.quillmoor.example/b.dmg" } ] })",
          nullptr,
          "info catalogue: 0 main banners, 0 footers, 2 plug-ins\n"
          "warning Main Banners: empty: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "info Plugins[0].\"Image URL\": PNG, 256 x 216 pixels, 7196 bytes\n"
          "info Plugins[1].\"Image URL\": PNG, 256 x 216 pixels, 7196 bytes\n"
          "warning Plugins[1].\"Description\": too long for its text box at the opening size 1280 x 720: \"Tidecomb\" takes 5 lines where 4 fit (the name and 3 of description); the rest spills into the rows above and below\n"
          "info catalogue: 2 of 2 pictures shown, 324 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 15208 bytes (14.9 KiB): the catalogue's 816 and the pictures' 14392; the pictures take 0.0 s at 20 Mbit/s and 0.1 s at 2 Mbit/s, of the 3 s they have\n"
          "0 errors, 3 warnings\n",
          0 },

        // Characters no font the tests install has (Ethiopic, an unassigned code point): customers
        // with the same fonts would see boxes; a name's and a description's are told apart.
        { "characters-without-a-font",
          R"({ "Main Banners": [], "Footers": [],
               "Plugins": [ { "Name": "Selam \u1230\u120b\u121d", "Description": "Echo \u0378 and more",
                              "Image URL": "blank-png/256/216/a.png",
                              "Product Page URL": "https://www.quillmoor.example/a", "WIN URL": "https://www.quillmoor.example/a.exe", "MAC URL": "https://www.quillmoor.example/a.dmg" } ] })",
          nullptr,
          "info catalogue: 0 main banners, 0 footers, 1 plug-in\n"
          "warning Main Banners: empty: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "info Plugins[0].\"Image URL\": PNG, 256 x 216 pixels, 7196 bytes\n"
          "warning Plugins[0].\"Name\": customers without a font for Ethiopic will see boxes: no font installed on this machine draws U+1230, U+120B, U+121D\n"
          "warning Plugins[0].\"Description\": customers without a font for these characters will see boxes: no font installed on this machine draws U+0378\n"
          "info catalogue: 1 of 1 pictures shown, 162 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 7620 bytes (7.4 KiB): the catalogue's 424 and the pictures' 7196; the pictures take 0.0 s at 20 Mbit/s and 0.0 s at 2 Mbit/s, of the 3 s they have\n"
          "0 errors, 4 warnings\n",
          0 },

        // Commas before closing brackets, which the storefront reads past.
        { "trailing-commas",
          "{ \"Main Banners\": [],\n  \"Footers\": [ ],\n  \"Plugins\": [ 1, ],\n}\n",
          nullptr,
          "info catalogue: 0 main banners, 0 footers, 0 plug-ins\n"
          "warning catalogue: line 3, column 17: a comma before a closing bracket (2 in all): the storefront reads past it, but stricter JSON readers, a maker's own tools among them, refuse the whole file\n"
          "warning Main Banners: empty: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "error Plugins[0]: is a number, not an object: skipped\n"
          "info catalogue: 0 of 0 pictures shown, 0.0 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 63 bytes (0.1 KiB): the catalogue's 63 and the pictures' 0; the pictures take 0.0 s at 20 Mbit/s and 0.0 s at 2 Mbit/s, of the 3 s they have\n"
          "1 error, 3 warnings\n",
          1 },

        // A byte-order mark is read past; a text in UTF-16 is refused with its encoding named.
        { "byte-order-mark", "\xef\xbb\xbf{ \"Main Banners\": [], \"Footers\": [], \"Plugins\": [] }", nullptr,
          "info catalogue: 0 main banners, 0 footers, 0 plug-ins\n"
          "warning Main Banners: empty: the banner band shows a turning spinner for good\n"
          "warning Footers: empty: the footer band shows a turning spinner for good\n"
          "warning Plugins: empty: the grid stays empty\n"
          "info catalogue: 0 of 0 pictures shown, 0.0 KiB of memory decoded (the budget for all pictures together is 1 GiB)\n"
          "info catalogue: every customer downloads 55 bytes (0.1 KiB): the catalogue's 55 and the pictures' 0; the pictures take 0.0 s at 20 Mbit/s and 0.0 s at 2 Mbit/s, of the 3 s they have\n"
          "0 errors, 3 warnings\n",
          0 },
        { "utf-16", "\xff\xfe{", nullptr,
          "error catalogue: unreadable, the storefront stays empty: the text is in UTF-16 (little-endian), not UTF-8: save it as UTF-8\n"
          "1 error, 0 warnings\n",
          2,
          "quillmoor-installer: catalogue {server}/utf-16.json: the text is in UTF-16 (little-endian), not UTF-8: save it as UTF-8\n" },
    };

    /** One of the table's texts, read as UTF-8, with the server's address in place of {server}. */
    juce::String fillIn (const char* text, const TestServer& server)
    {
        return juce::String (juce::CharPointer_UTF8 (text)).replace ("{server}", server.getUrl ({}));
    }

    /** The findings of a --json document, back in the checker's line form. */
    juce::String jsonToLines (const juce::String& json)
    {
        auto document = juce::JSON::parse (json);
        juce::String lines;

        if (auto* findings = document["findings"].getArray())
            for (auto& finding : *findings)
                lines << finding["level"].toString() << " " << finding["location"].toString() << ": "
                      << finding["message"].toString() << "\n";

        int errors = document["errors"], warnings = document["warnings"];
        return lines + juce::String (errors) + (errors == 1 ? " error, " : " errors, ")
               + juce::String (warnings) + (warnings == 1 ? " warning\n" : " warnings\n");
    }

    /** Why a text is not JSON as RFC 8259 has it, read by a strict reader (Python's, which refuses
        invalid UTF-8 and escapes such as \a), with every string encodable as UTF-8 (no lone
        surrogate); empty when it is JSON. The reader's verdict comes back in a file, written whole
        by a rename, as the test server's port does: a Windows build under Wine never sees the end
        of the Linux program it started, nor the end of its output. */
    juce::String whyNotStrictJson (const juce::String& text)
    {
        TemporaryFolder work;
        auto file = work.getChildFile ("output.json"), verdict = work.getChildFile ("verdict");
        file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());

        juce::ChildProcess python;
        python.start (juce::StringArray { QUILLMOOR_PYTHON, "-c",
                                          "import json, os, sys\n"
                                          "try:\n"
                                          "    document = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'))\n"
                                          "    json.dumps(document, ensure_ascii=False).encode('utf-8')\n"
                                          "    said = 'JSON'\n"
                                          "except Exception as e:\n"
                                          "    said = repr(e)\n"
                                          "open(sys.argv[2] + '.part', 'w').write(said)\n"
                                          "os.replace(sys.argv[2] + '.part', sys.argv[2])\n",
                                          file.getFullPathName(), verdict.getFullPathName() },
                      0);

        if (! pumpMessagesUntil ([&] { return verdict.existsAsFile(); }))
            return "no verdict from " QUILLMOOR_PYTHON;

        pumpMessagesUntil ([&] { return ! python.isRunning(); }, 2000); // reaped where its end can be seen
        auto said = verdict.loadFileAsString();
        return said == "JSON" ? juce::String() : said;
    }

    /** The program and its checker installed as a user installs them, once for all tests. */
    juce::File getInstalledChecker()
    {
        static TemporaryFolder stage;
        // Named as executables are on this system (with ".exe" on Windows).
        auto extension = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileExtension();
        auto checker = stage.getChildFile ("bin/quillmoor-catalogue-check" + extension);

        if (! checker.existsAsFile())
        {
            juce::ChildProcess install;
            install.start (juce::StringArray { QUILLMOOR_CMAKE_COMMAND, "--install", QUILLMOOR_BUILD_DIR,
                                               "--prefix", stage.getFolder().getFullPathName() });
            auto log = install.readAllProcessOutput();
            EXPECT_EQ (install.getExitCode(), 0u) << log;
        }

        return checker;
    }

    class CatalogueCheck : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Short enough for the slow pictures above; the other catalogues come at once.
            HttpFetch::TestSettings::setStallWindow (std::chrono::seconds (1));
            CatalogueReading::TestSettings::setPicturesTimeLimit (std::chrono::seconds (3));
            ASSERT_TRUE (server.isListening()) << server.getStartupProblem();

            for (auto& c : checkCases)
            {
                if (c.catalogue != nullptr)
                {
                    ASSERT_TRUE (served.getChildFile (juce::String (c.name) + ".json").replaceWithData (c.catalogue, std::strlen (c.catalogue)));
                }
            }
        }

        void TearDown() override
        {
            HttpFetch::TestSettings::setStallWindow ({});
            CatalogueReading::TestSettings::setPicturesTimeLimit ({});
        }

        juce::String getSource (const CheckCase& c) const
        {
            return server.getUrl (c.sourcePath != nullptr ? juce::String (juce::CharPointer_UTF8 (c.sourcePath)) : "/" + juce::String (c.name) + ".json");
        }

        TemporaryFolder folder;
        juce::File served { folder.getFolder() };
        TestServer server { { served, getFixture ({}), juce::File (QUILLMOOR_TEST_DIR).getSiblingFile ("demo/pictures") },
                            TestServer::Scheme::http,
                            { "--resolve-relative" } };
    };
}

TEST_F (CatalogueCheck, EachCatalogueGivesItsFindingsAndExitCode)
{
    for (auto& c : checkCases)
    {
        SCOPED_TRACE (c.name);
        auto expected = fillIn (c.findings, server);

        if (! c.installed)
        {
            CatalogueChecker checker (getSource (c));
            EXPECT_EQ (checker.toText(), expected);
            EXPECT_EQ (checker.getExitCode(), c.exitCode);
            continue;
        }

        auto installed = getInstalledChecker();
        ASSERT_TRUE (installed.existsAsFile());

        for (bool asJson : { false, true })
        {
            juce::StringArray command { installed.getFullPathName(), getSource (c) };

            if (asJson)
                command.add ("--json");

            juce::ChildProcess process;
            ASSERT_TRUE (process.start (command, juce::ChildProcess::wantStdOut));
            auto output = process.readAllProcessOutput();
            ASSERT_TRUE (process.waitForProcessToFinish (60000));

            EXPECT_EQ (asJson ? jsonToLines (output) : output, expected) << (asJson ? "--json" : "text");
            EXPECT_EQ ((int) process.getExitCode(), c.exitCode);

            if (asJson)
            {
                EXPECT_EQ (whyNotStrictJson (output), juce::String());
                EXPECT_EQ (juce::JSON::parse (output)["source"].toString(),
                           c.jsonSource != nullptr ? fillIn (c.jsonSource, server) : getSource (c));
            }
        }
    }
}

TEST_F (CatalogueCheck, TheProgramSaysWhyOnItsStandardErrorInTheCheckersWords)
{
    for (auto& c : checkCases)
    {
        if (c.programSays == nullptr)
            continue;

        SCOPED_TRACE (c.name);

        testing::internal::CaptureStderr();
        CatalogueLoader::load (juce::URL::createWithoutParsing (getSource (c)));
        auto said = juce::StringArray::fromLines (testing::internal::GetCapturedStderr());
        said.removeEmptyStrings();

        auto expected = fillIn (c.programSays, server);
        EXPECT_EQ (said.joinIntoString ("\n") + "\n", expected);

        // Each reason is worded as the checker words it.
        for (auto& line : juce::StringArray::fromLines (expected))
        {
            auto reason = line.fromFirstOccurrenceOf (": ", false, false).fromFirstOccurrenceOf (": ", false, false);
            EXPECT_TRUE (line.isEmpty() || fillIn (c.findings, server).contains (reason)) << line;
        }
    }
}

// The version, as --help names the option that prints it.
TEST (CatalogueCheckCommandLine, PrintsItsVersionAsItsHelpSays)
{
    auto installed = getInstalledChecker();
    ASSERT_TRUE (installed.existsAsFile());

    auto run = [&] (const char* option, juce::String& output) {
        juce::ChildProcess process;
        EXPECT_TRUE (process.start (juce::StringArray { installed.getFullPathName(), option }, juce::ChildProcess::wantStdOut));
        output = process.readAllProcessOutput();
        EXPECT_TRUE (process.waitForProcessToFinish (60000));
        return (int) process.getExitCode();
    };

    juce::String version, help;
    EXPECT_EQ (run ("--version", version), 0);
    EXPECT_EQ (version, "quillmoor-catalogue-check " JUCE_APPLICATION_VERSION_STRING "\n");
    EXPECT_EQ (run ("--help", help), 0);
    EXPECT_TRUE (help.contains ("quillmoor-catalogue-check --version\n")) << help;
    EXPECT_TRUE (help.contains ("--version  Print the program's name and version.")) << help;
}

namespace
{
    bool makeFifo (const juce::File& file)
    {
        juce::ChildProcess mkfifo;
        return mkfifo.start (juce::StringArray { "mkfifo", file.getFullPathName() }) && mkfifo.waitForProcessToFinish (60000)
               && mkfifo.getExitCode() == 0;
    }

    /** A second name for the file: a hard link. */
    bool makeHardLink (const juce::File& file, const juce::File& target)
    {
        juce::ChildProcess ln;
        return ln.start (juce::StringArray { "ln", target.getFullPathName(), file.getFullPathName() }) && ln.waitForProcessToFinish (60000)
               && ln.getExitCode() == 0;
    }

    juce::String getFinding (const CatalogueChecker& checker, const juce::String& location)
    {
        for (auto& finding : checker.getFindings())
            if (finding.location == location)
                return juce::String (CatalogueChecker::getLevelName (finding.level)) + " " + finding.message;

        return {};
    }
}

// An unknown key as long as a catalogue may be (ASCII, and two-byte characters) gets its warning
// without a suggestion at once, where comparing it with every known key once took 85 s for 128,000
// characters and would take days for 4 MiB; keys within reach of a known one are still compared.
TEST (CatalogueCheckOfKeys, AnUnknownKeyOfAnyLengthIsToldWithoutComparingWhatCannotBeNear)
{
    for (auto* character : { "x", "\xc3\xa9" })
    {
        TemporaryFolder work;
        const auto longKey = juce::String::repeatedString (juce::String::fromUTF8 (character), 4000000 / (int) std::strlen (character));
        ASSERT_TRUE (work.getChildFile ("catalogue.json")
                         .replaceWithText (R"({ "Main Banners": [], "Footers": [], "Plugins": [], "Plugin": 1, ")" + longKey + "\": 1 }"));

        const CatalogueChecker checker (work.getFolder().getFullPathName());
        juce::StringArray unknown;

        for (auto& finding : checker.getFindings())
            if (finding.message.startsWith ("not a key the program reads"))
                unknown.add (finding.message);

        EXPECT_EQ (unknown, juce::StringArray ("not a key the program reads; did you mean \"Plugins\"?", "not a key the program reads"))
            << checker.toText();
    }
}

// 300 plug-ins with 1024 x 1024 JPEGs, 900 MiB decoded: told as a 4K screen keeps them, each at the
// 386 x 326 drawn there, all shown, where the budget once held 255 of them; and the warning that an
// 8K screen, which keeps them as they are (4 MiB each charged), holds 256 of them.
TEST (CatalogueCheckOfLargePictures, ARealCatalogueOfLargePicturesIsToldAsTheScreenToldOfKeepsIt)
{
    TemporaryFolder work;
    ASSERT_TRUE (getFixture ("big-plasma.jpg").copyFileTo (work.getChildFile ("plasma.jpg")));
    juce::StringArray plugins;

    for (int i = 0; i < 300; ++i)
        plugins.add ("plasma.jpg?n=" + juce::String (i));

    ASSERT_TRUE (work.getChildFile ("catalogue.json").replaceWithText (makeCatalogue ({}, {}, plugins)));

    const CatalogueChecker checker (work.getFolder().getFullPathName());
    juce::StringArray told;

    for (auto& finding : checker.getFindings())
        if (finding.location == "catalogue" && (finding.message.contains ("pictures shown") || finding.message.contains ("screen")))
            told.add (juce::String (CatalogueChecker::getLevelName (finding.level)) + " " + finding.message);

    EXPECT_EQ (told, juce::StringArray ("info 300 of 300 pictures shown, 108.2 MiB of memory decoded on a 3840 x 2160 screen (the budget for "
                                        "all pictures together is 1 GiB); 300 pictures are at least twice as wide or as high as that screen "
                                        "draws them, and are kept at that size (900 MiB as decoded)",
                                        "warning on a 7680 x 4320 screen the pictures are kept larger (a plug-in's up to 770 x 650): about 44 "
                                        "of them would be beyond the budget there, and not shown"))
        << checker.toText();
}

// The script table (tests/fixtures/scripts) as a catalogue, checked with the tests' fonts: no
// character without a font, each script's font named with --verbose, and only the long Japanese
// description too long for its box. The same findings on every platform: the Windows program,
// under Wine with the same fonts, must print them alike.
TEST (CatalogueCheckOfText, TheScriptTableIsMeasuredAndItsFontsNamedAlikeEverywhere)
{
    auto table = juce::JSON::parse (juce::File (QUILLMOOR_TEST_DIR).getChildFile ("fixtures/scripts/scripts.json"));
    auto* rows = table["rows"].getArray();
    ASSERT_NE (rows, nullptr);

    TemporaryFolder work;
    ASSERT_TRUE (getFixture ("green.jpg").copyFileTo (work.getChildFile ("green.jpg")));
    juce::Array<juce::var> plugins;

    for (auto& row : *rows)
    {
        auto plugin = std::make_unique<juce::DynamicObject>();
        plugin->setProperty ("Name", row["name"]);
        plugin->setProperty ("Description", row["description"]);
        plugin->setProperty ("Image URL", "green.jpg");
        plugin->setProperty ("Product Page URL", "https://www.quillmoor.example/p");
        plugin->setProperty ("MAC URL", "https://www.quillmoor.example/p.dmg");
        plugins.add (juce::var (plugin.release()));
    }

    auto catalogue = std::make_unique<juce::DynamicObject>();
    catalogue->setProperty ("Main Banners", juce::Array<juce::var>());
    catalogue->setProperty ("Footers", juce::Array<juce::var>());
    catalogue->setProperty ("Plugins", plugins);
    ASSERT_TRUE (work.getChildFile ("catalogue.json").replaceWithText (juce::JSON::toString (juce::var (catalogue.release()))));

    const CatalogueChecker checker (work.getFolder().getFullPathName(), true);
    juce::StringArray text;

    for (auto& finding : checker.getFindings())
        if (finding.message.startsWith ("text in") || finding.message.contains ("too long") || finding.message.contains ("boxes")
            || finding.message.contains ("too wide"))
            text.add (finding.location + ": " + finding.message);

    const juce::StringArray expected {
        juce::String::fromUTF8 ("Plugins[5].\"Description\": too long for its text box at the opening size 1280 x 720: \"\xe6\x98\xa5\xe9\xa2\xa8\xe3\x83\x87\xe3\x82\xa3\xe3\x83\xac\xe3\x82\xa4\" takes 4 lines where 3 fit (the name and 2 of description); the rest spills into the rows above and below"),
        "catalogue: text in Arabic is drawn with DejaVu Sans",
        "catalogue: text in Cyrillic is drawn with DejaVu Sans",
        "catalogue: text in Devanagari is drawn with Noto Sans Devanagari",
        "catalogue: text in Greek is drawn with DejaVu Sans",
        "catalogue: text in Han (Chinese, Japanese kanji) is drawn with Noto Sans CJK JP",
        "catalogue: text in Hangul is drawn with Noto Sans CJK JP",
        "catalogue: text in Hebrew is drawn with DejaVu Sans",
        "catalogue: text in Hiragana is drawn with Noto Sans CJK JP",
        "catalogue: text in Katakana is drawn with Noto Sans CJK JP",
        "catalogue: text in Latin is drawn with DejaVu Sans",
        "catalogue: text in Thai is drawn with Noto Sans Thai",
    };

    EXPECT_EQ (text, expected) << checker.toText();
}

// A local catalogue's pictures are the regular files within its folder once every link is
// resolved: what a link or ".." leads outside is never read (nor its first bytes shown), nor a FIFO
// (whose opening would wait for good), a folder or a device. Symbolic links within the folder are
// followed; a hard link, which may be a file outside it, is not. The catalogue file itself is held
// to the same rules.
TEST (CatalogueCheckOfLocalFiles, ReadsOnlyRegularFilesWithinTheFolder)
{
    TemporaryFolder work;
    auto folder = work.getChildFile ("catalogue"), outside = work.getChildFile ("outside");
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory() && outside.createDirectory());
    ASSERT_TRUE (outside.getChildFile ("secret.png").replaceWithText ("TOPSECRET-123456, no picture"));
    ASSERT_TRUE (getFixture ("red.png").copyFileTo (folder.getChildFile ("red.png")));

    auto link = [&] (const juce::String& name, const juce::File& target) { return target.createSymbolicLink (folder.getChildFile (name), true); };
    ASSERT_TRUE (link ("inside.png", folder.getChildFile ("red.png")));
    ASSERT_TRUE (link ("secret.png", outside.getChildFile ("secret.png")));
    ASSERT_TRUE (link ("out", outside));
    ASSERT_TRUE (link ("zero.png", juce::File ("/dev/zero")));
    ASSERT_TRUE (makeFifo (folder.getChildFile ("fifo.png")));
    ASSERT_TRUE (makeHardLink (folder.getChildFile ("hard.png"), outside.getChildFile ("secret.png")));

    const std::pair<const char*, const char*> pictures[] = {
        { "red.png", "info PNG, 40 x 30 pixels, 98 bytes" },
        { "inside.png", "info PNG, 40 x 30 pixels, 98 bytes" },
        { "secret.png", "error not shown: the file \"secret.png\" leads outside the catalogue's folder" },
        { "../outside/secret.png", "error not shown: the file \"../outside/secret.png\" leads outside the catalogue's folder" },
        { "out/secret.png", "error not shown: the file \"out/secret.png\" leads outside the catalogue's folder" },
        { "zero.png", "error not shown: the file \"zero.png\" leads outside the catalogue's folder" },
        { "fifo.png", "error not shown: the file \"fifo.png\" is not a regular file (a FIFO)" },
        { "hard.png", "error not shown: the file \"hard.png\" is a hard link (a file with 2 names, which may lie outside the catalogue's folder)" },
        { "sub", "error not shown: the file \"sub\" is not a regular file (a folder)" },
        { "missing.png", "error not shown: the file \"missing.png\" does not exist" },
    };

    juce::String plugins;

    for (auto& [path, finding] : pictures)
        plugins << (plugins.isEmpty() ? "" : ", ") << "{ \"Name\": \"P\", \"Image URL\": \"" << path << "\" }";

    ASSERT_TRUE (folder.getChildFile ("catalogue.json").replaceWithText ("{ \"Plugins\": [ " + plugins + " ] }"));

    const CatalogueChecker checker (folder.getFullPathName());

    for (int i = 0; i < (int) std::size (pictures); ++i)
        EXPECT_EQ (getFinding (checker, "Plugins[" + juce::String (i) + "].\"Image URL\""), pictures[i].second) << pictures[i].first;

    EXPECT_FALSE (checker.toText().contains ("TOPSECRET")) << checker.toText();

    // The catalogue file as a link out of its folder, to a device, and as a FIFO.
    ASSERT_TRUE (outside.getChildFile ("catalogue.json").replaceWithText ("{ \"Plugins\": [] }"));

    const std::pair<std::function<bool (const juce::File&)>, const char*> catalogues[] = {
        { [&] (const juce::File& f) { return outside.getChildFile ("catalogue.json").createSymbolicLink (f, true); }, "leads outside the catalogue's folder" },
        { [&] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, true); }, "leads outside the catalogue's folder" },
        { [&] (const juce::File& f) { return makeFifo (f); }, "is not a regular file (a FIFO)" },
        { [&] (const juce::File& f) { return makeHardLink (f, outside.getChildFile ("catalogue.json")); },
          "is a hard link (a file with 2 names, which may lie outside the catalogue's folder)" },
    };

    for (auto& [make, reason] : catalogues)
    {
        SCOPED_TRACE (reason);
        TemporaryFolder own;
        ASSERT_TRUE (make (own.getChildFile ("catalogue.json")));

        const CatalogueChecker local (own.getFolder().getFullPathName());
        EXPECT_EQ (local.getExitCode(), 2);
        ASSERT_EQ (local.getFindings().size(), (size_t) 1);
        EXPECT_TRUE (local.getFindings()[0].message.startsWith ("unreadable, the storefront stays empty: the file ")) << local.toText();
        EXPECT_TRUE (local.getFindings()[0].message.endsWith (reason)) << local.toText();
    }
}

TEST (CatalogueCheckOfLinks, EachDownloadIsCheckedForTheSystemWhoseIconOpensIt)
{
    // Links beyond what the Windows shell takes, in UTF-16 units as it counts them: a warning for the
    // links Windows opens, nothing for the macOS download, which it never opens.
    const juce::String start ("https://www.quillmoor.example/");
    const auto tooLongForWindows = start + juce::String::repeatedString ("a", LinkOpener::maxWindowsAddressLength + 1 - start.length());
    const auto longestForWindows = start + juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9"), (LinkOpener::maxWindowsAddressLength - start.length()) / 2);
    auto plugin = [] (const juce::String& page, const juce::String& windows, const juce::String& mac) {
        return "{ \"Name\": \"P\", \"Product Page URL\": " + juce::JSON::toString (page) + ", \"WIN URL\": " + juce::JSON::toString (windows)
               + ", \"MAC URL\": " + juce::JSON::toString (mac) + " }";
    };
    const juce::String page ("https://www.quillmoor.example/p"), mac ("https://www.quillmoor.example/p.dmg");
    const juce::StringArray plugins {
        plugin ("https://www.quillmoor.example@evil.example/login", "", ""),
        plugin (page, "file:///C:/Windows/System32/calc.exe", tooLongForWindows),
        plugin (page, "https://www.quillmoor.example/p b.exe", mac),
        plugin (page, "ms-settings:", mac),
        plugin (page, juce::String::fromUTF8 ("https://www.quillmoor.example/\xe2\x80\xae"
                                              "exe.msi"),
                mac),
        plugin (tooLongForWindows, longestForWindows, mac),
        plugin (page, "https://user:secret@www.quillmoor.example/p.exe", mac),
    };

    TemporaryFolder work;
    ASSERT_TRUE (work.getChildFile ("catalogue.json")
                     .replaceWithText (R"({ "Main Banners": [], "Footers": [], "Plugins": [ )" + plugins.joinIntoString (", ") + " ] }"));
    const CatalogueChecker checker (work.getFolder().getFullPathName());

    juce::StringArray said;

    for (auto& finding : checker.getFindings())
        if (finding.location.endsWith ("URL\"") && ! finding.location.endsWith ("Image URL\""))
            said.add (juce::String (CatalogueChecker::getLevelName (finding.level)) + " " + finding.location + ": " + finding.message);

    const char* expected[] = {
        "error Plugins[0].\"Product Page URL\": \"https://www.quillmoor.example@evil.example/login\" names a user before its host (\"user@\"), "
        "which browsers warn of as a disguise of the host after it: a click on the plug-in's picture does nothing",
        "error Plugins[0].\"MAC URL\": empty: a click on the download icon on macOS and Linux does nothing",
        "error Plugins[0].\"WIN URL\": empty: a click on the download icon on Windows does nothing",
        "error Plugins[1].\"WIN URL\": \"file:///C:/Windows/System32/calc.exe\" is not an http or https address with a host: a click on the download icon on Windows does nothing",
        "error Plugins[2].\"WIN URL\": \"https://www.quillmoor.example/p b.exe\" holds white space, a control or an invisible character, or bytes that are not UTF-8: a click on the download icon on Windows does nothing",
        "error Plugins[3].\"WIN URL\": \"ms-settings:\" is not an http or https address with a host: a click on the download icon on Windows does nothing",
        "error Plugins[4].\"WIN URL\": \"https://www.quillmoor.example/\xef\xbf\xbd"
        "exe.msi\" holds white space, a control or an invisible character, or bytes that are not UTF-8: a click on the download icon on Windows does nothing",
        "warning Plugins[5].\"Product Page URL\": is 2084 characters long: Windows opens links of at most 2083 characters, so a click there does nothing",
        "error Plugins[6].\"WIN URL\": \"https://user:secret@www.quillmoor.example/p.exe\" names a user before its host (\"user@\"), "
        "which browsers warn of as a disguise of the host after it: a click on the download icon on Windows does nothing",
    };

    std::string expectedText;

    for (auto* line : expected)
        expectedText += (expectedText.empty() ? "" : "\n") + std::string (line);

    EXPECT_EQ (said.joinIntoString ("\n").toStdString(), expectedText) << checker.toText();
}

// On every system: a picture or a catalogue with a second name, which may lie outside the folder,
// is not read.
TEST (CatalogueCheckOfHardLinks, AFileWithTwoNamesIsNotRead)
{
    TemporaryFolder work;
    auto folder = work.getChildFile ("catalogue"), outside = work.getChildFile ("outside");
    ASSERT_TRUE (folder.createDirectory() && outside.createDirectory());
    ASSERT_TRUE (outside.getChildFile ("secret.png").replaceWithText ("TOPSECRET-123456, no picture"));
    ASSERT_TRUE (outside.getChildFile ("catalogue.json").replaceWithText ("{ \"Plugins\": [] }"));
    ASSERT_TRUE (getFixture ("red.png").copyFileTo (folder.getChildFile ("red.png")));

    auto hardLink = [] (const juce::File& target, const juce::File& name) {
        std::error_code error;
        std::filesystem::create_hard_link (target.getFullPathName().toStdString(), name.getFullPathName().toStdString(), error);
        return ! error;
    };
    ASSERT_TRUE (hardLink (outside.getChildFile ("secret.png"), folder.getChildFile ("hard.png")));
    ASSERT_TRUE (folder.getChildFile ("catalogue.json")
                     .replaceWithText (R"({ "Plugins": [ { "Name": "P", "Image URL": "hard.png" }, { "Name": "Q", "Image URL": "red.png" } ] })"));

    const CatalogueChecker checker (folder.getFullPathName());
    EXPECT_EQ (getFinding (checker, "Plugins[0].\"Image URL\""),
               "error not shown: the file \"hard.png\" is a hard link (a file with 2 names, which may lie outside the catalogue's folder)");
    EXPECT_EQ (getFinding (checker, "Plugins[1].\"Image URL\""), "info PNG, 40 x 30 pixels, 98 bytes");
    EXPECT_FALSE (checker.toText().contains ("TOPSECRET")) << checker.toText();

    TemporaryFolder own;
    ASSERT_TRUE (hardLink (outside.getChildFile ("catalogue.json"), own.getChildFile ("catalogue.json")));
    const CatalogueChecker linked (own.getFolder().getFullPathName());
    EXPECT_EQ (linked.getExitCode(), 2);
    EXPECT_TRUE (linked.toText().contains ("is a hard link (a file with 2 names")) << linked.toText();
}
