// A UI Automation client, as a Windows screen reader is one, for the window tests under Wine:
//
//   automation-client (--title <window title> | --hwnd <hex>) [--depth <n>] [--invoke <name>]
//                     [--timeout <seconds>]
//
// finds the program's top-level window, asks UI Automation for its element, walks its tree (first
// child, next sibling; only n levels down given --depth, 0 for the window's element alone), lists
// the descendants again with one search (without --depth), and, given --invoke, presses the first
// element of that name through its Invoke pattern. It reads through IUIAutomation (the
// CUIAutomation object) where the system has it, else through the node functions of
// uiautomationcore.dll that IUIAutomation is built on (UiaNodeFromHandle, UiaNavigate, UiaFind,
// UiaGetPropertyValue, UiaGetPatternProvider). It prints one line per fact, in UTF-8, fields split
// by tabs:
//   window         <handle>                        the window found
//   api            IUIAutomation | node functions  how the tree is read
//   call           <what> <HRESULT>                every call that can fail, as it answered
//   property       <name> <value>                  the window's element's FrameworkId and
//                                                  NativeWindowHandle: who serves it, for which window
//   element        <depth> <control type> <name>   the tree as walked, depth 0 the window
//   found          <control type> <name>           what the search of the descendants gives
//   invoked        <name>                          Invoke answered S_OK
//   program        <LRESULT>                       what the window itself answers to WM_GETOBJECT
//                                                  with UiaRootObjectId: nonzero when it serves a
//                                                  provider
//   unimplemented  <dll>.<function>                a function the system exports but does not
//                                                  implement (Wine's stubs): the client ends there
//   timeout        <what>                          a call that never returned: the client ends
// Control characters in names are written as \uXXXX, so that every line stays one line.
// Exit code 0 when the tree was read (and the element invoked, if asked), 1 when a step failed,
// 2 for a wrong command line, 3 after a timeout, 4 at an unimplemented function.

#include "AutomationInterfaces.h"
#include "FindWindow.h"

#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace
{
    std::atomic<const char*> currentCall { "start-up" };
    constexpr int wholeTree = -1;

    void writeLine (const std::string& line)
    {
        std::fwrite (line.data(), 1, line.size(), stdout);
        std::fputc ('\n', stdout);
        std::fflush (stdout);
    }

    std::string toUtf8 (const wchar_t* text, int length)
    {
        std::wstring printable;

        for (int i = 0; i < length; ++i)
        {
            if (text[i] < 0x20 || text[i] == 0x7f)
            {
                wchar_t escaped[8];
                std::swprintf (escaped, 8, L"\\u%04x", (unsigned) text[i]);
                printable += escaped;
            }
            else
            {
                printable += text[i];
            }
        }

        std::string utf8 ((size_t) WideCharToMultiByte (CP_UTF8, 0, printable.data(), (int) printable.size(), nullptr, 0, nullptr, nullptr), '\0');
        WideCharToMultiByte (CP_UTF8, 0, printable.data(), (int) printable.size(), utf8.data(), (int) utf8.size(), nullptr, nullptr);
        return utf8;
    }

    std::wstring fromUtf8 (const char* text)
    {
        std::wstring wide ((size_t) MultiByteToWideChar (CP_UTF8, 0, text, -1, nullptr, 0), L'\0');
        MultiByteToWideChar (CP_UTF8, 0, text, -1, wide.data(), (int) wide.size());
        wide.pop_back();
        return wide;
    }

    std::string hex (unsigned long long value, int digits)
    {
        char text[24];
        std::snprintf (text, sizeof (text), "0x%0*llx", digits, value);
        return text;
    }

    /** Makes a call, naming it for the watchdog first, and says how it answered; true when it
        succeeded. */
    template <typename Call>
    bool call (const char* what, Call&& makeCall)
    {
        currentCall = what;
        const HRESULT result = makeCall();
        writeLine (std::string ("call\t") + what + "\t" + hex ((unsigned long) result, 8));
        return SUCCEEDED (result);
    }

    void fail (const std::string& what, HRESULT result)
    {
        writeLine ("call\t" + what + "\t" + hex ((unsigned long) result, 8));
    }

    std::string controlTypeName (CONTROLTYPEID type)
    {
        static const char* const names[] = { "Button", "Calendar", "CheckBox", "ComboBox", "Edit", "Hyperlink", "Image",
                                             "ListItem", "List", "Menu", "MenuBar", "MenuItem", "ProgressBar", "RadioButton",
                                             "ScrollBar", "Slider", "Spinner", "StatusBar", "Tab", "TabItem", "Text",
                                             "ToolBar", "ToolTip", "Tree", "TreeItem", "Custom", "Group", "Thumb",
                                             "DataGrid", "DataItem", "Document", "SplitButton", "Window", "Pane", "Header",
                                             "HeaderItem", "Table", "TitleBar", "Separator", "SemanticZoom", "AppBar" };
        const auto index = type - 50000;
        return index >= 0 && index < (int) (sizeof (names) / sizeof (names[0])) ? names[index] : "ControlType" + std::to_string (type);
    }

    //==============================================================================
    /** One way of reading the automation tree. Elements are the reader's own objects, held
        shared. */
    struct Reader
    {
        using Element = std::shared_ptr<void>;

        virtual ~Reader() = default;
        virtual const char* getApiName() const = 0;
        virtual Element getRoot (HWND) = 0;

        /** The first child or next sibling; empty at the end, with ok false when the call failed. */
        virtual Element getFirstChild (const Element&, bool& ok) = 0;
        virtual Element getNextSibling (const Element&, bool& ok) = 0;
        virtual std::vector<Element> findDescendants (const Element& root, bool& ok) = 0;
        virtual bool getControlType (const Element&, CONTROLTYPEID&) = 0;
        virtual bool getName (const Element&, std::wstring&) = 0;
        virtual bool getProperty (const Element&, PROPERTYID, const char* what, VARIANT&) = 0;
        virtual bool invoke (const Element&) = 0;
    };

    //==============================================================================
    struct ComReader : public Reader
    {
        ComPtr<IUIAutomation> automation;
        ComPtr<IUIAutomationTreeWalker> walker;

        static std::unique_ptr<ComReader> create()
        {
            auto reader = std::make_unique<ComReader>();

            if (call ("CoCreateInstance(CUIAutomation)", [&] { return CoCreateInstance (clsidUIAutomation, nullptr, CLSCTX_INPROC_SERVER, iidUIAutomation, reinterpret_cast<void**> (reader->automation.GetAddressOf())); })
                && call ("IUIAutomation.RawViewWalker", [&] { return reader->automation->get_RawViewWalker (reader->walker.GetAddressOf()); }))
                return reader;

            return {};
        }

        static Element hold (IUIAutomationElement* element)
        {
            return element != nullptr ? Element (element, [] (void* e) { static_cast<IUIAutomationElement*> (e)->Release(); }) : Element();
        }

        static IUIAutomationElement* of (const Element& e) { return static_cast<IUIAutomationElement*> (e.get()); }

        const char* getApiName() const override { return "IUIAutomation"; }

        Element getRoot (HWND window) override
        {
            IUIAutomationElement* root = nullptr;
            call ("IUIAutomation.ElementFromHandle", [&] { return automation->ElementFromHandle (window, &root); });
            return hold (root);
        }

        Element getFirstChild (const Element& e, bool& ok) override
        {
            IUIAutomationElement* child = nullptr;
            ok = call ("TreeWalker.GetFirstChildElement", [&] { return walker->GetFirstChildElement (of (e), &child); });
            return hold (child);
        }

        Element getNextSibling (const Element& e, bool& ok) override
        {
            IUIAutomationElement* next = nullptr;
            ok = call ("TreeWalker.GetNextSiblingElement", [&] { return walker->GetNextSiblingElement (of (e), &next); });
            return hold (next);
        }

        std::vector<Element> findDescendants (const Element& root, bool& ok) override
        {
            std::vector<Element> found;
            ComPtr<IUIAutomationCondition> everything;
            ComPtr<IUIAutomationElementArray> array;
            int length = 0;
            ok = call ("IUIAutomation.CreateTrueCondition", [&] { return automation->CreateTrueCondition (everything.GetAddressOf()); })
                 && call ("Element.FindAll(Descendants)", [&] { return of (root)->FindAll (TreeScope_Descendants, everything.Get(), array.GetAddressOf()); })
                 && array != nullptr
                 && call ("ElementArray.Length", [&] { return array->get_Length (&length); });

            for (int i = 0; ok && i < length; ++i)
            {
                IUIAutomationElement* element = nullptr;
                ok = call ("ElementArray.GetElement", [&] { return array->GetElement (i, &element); });
                found.push_back (hold (element));
            }

            return found;
        }

        bool getControlType (const Element& e, CONTROLTYPEID& type) override
        {
            return call ("Element.CurrentControlType", [&] { return of (e)->get_CurrentControlType (&type); });
        }

        bool getName (const Element& e, std::wstring& name) override
        {
            BSTR text = nullptr;
            const bool ok = call ("Element.CurrentName", [&] { return of (e)->get_CurrentName (&text); });
            name = text != nullptr ? std::wstring (text, SysStringLen (text)) : std::wstring();
            SysFreeString (text);
            return ok;
        }

        bool getProperty (const Element& e, PROPERTYID property, const char* what, VARIANT& value) override
        {
            return call (what, [&] { return of (e)->GetCurrentPropertyValue (property, &value); });
        }

        bool invoke (const Element& e) override
        {
            ComPtr<IUIAutomationInvokePattern> pattern;

            if (! call ("Element.GetCurrentPatternAs(Invoke)", [&] { return of (e)->GetCurrentPatternAs (UIA_InvokePatternId, iidInvokePattern, reinterpret_cast<void**> (pattern.GetAddressOf())); }))
                return false;

            if (pattern == nullptr)
            {
                fail ("Element.GetCurrentPatternAs(Invoke) gave no pattern", E_NOINTERFACE);
                return false;
            }

            return call ("InvokePattern.Invoke", [&] { return pattern->Invoke(); });
        }
    };

    //==============================================================================
    struct NodeReader : public Reader
    {
        HMODULE library = nullptr;
        UiaNodeFromHandleFunction nodeFromHandle = nullptr;
        UiaNodeReleaseFunction nodeRelease = nullptr;
        UiaGetPropertyValueFunction getPropertyValue = nullptr;
        UiaNavigateFunction navigate = nullptr;
        UiaFindFunction find = nullptr;
        UiaHUiaNodeFromVariantFunction nodeFromVariant = nullptr;
        UiaGetPatternProviderFunction getPatternProvider = nullptr;
        UiaPatternReleaseFunction patternRelease = nullptr;
        InvokePatternInvokeFunction invokePattern = nullptr;

        UiaCondition everything { ConditionType_True };
        UiaCacheRequest justTheNode { &everything, TreeScope_Element, nullptr, 0, nullptr, 0, AutomationElementMode_Full };

        template <typename Function>
        bool take (Function& function, const char* name)
        {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
            function = reinterpret_cast<Function> (GetProcAddress (library, name));
#pragma GCC diagnostic pop

            if (function == nullptr)
                fail (std::string ("GetProcAddress(") + name + ")", HRESULT_FROM_WIN32 (ERROR_PROC_NOT_FOUND));

            return function != nullptr;
        }

        static std::unique_ptr<NodeReader> create()
        {
            auto reader = std::make_unique<NodeReader>();
            reader->library = LoadLibraryW (L"uiautomationcore.dll");

            if (reader->library == nullptr)
            {
                fail ("LoadLibrary(uiautomationcore.dll)", HRESULT_FROM_WIN32 (GetLastError()));
                return {};
            }

            // Every one is looked for, so that each one missing is told.
            auto& r = *reader;
            const bool complete = r.take (r.nodeFromHandle, "UiaNodeFromHandle") & r.take (r.nodeRelease, "UiaNodeRelease")
                                  & r.take (r.getPropertyValue, "UiaGetPropertyValue") & r.take (r.navigate, "UiaNavigate")
                                  & r.take (r.find, "UiaFind") & r.take (r.nodeFromVariant, "UiaHUiaNodeFromVariant")
                                  & r.take (r.getPatternProvider, "UiaGetPatternProvider") & r.take (r.patternRelease, "UiaPatternRelease")
                                  & r.take (r.invokePattern, "InvokePattern_Invoke");
            return complete ? std::move (reader) : nullptr;
        }

        Element hold (HUIANODE node)
        {
            return node != nullptr ? Element (node, [release = nodeRelease] (void* n) { release (static_cast<HUIANODE> (n)); }) : Element();
        }

        static HUIANODE of (const Element& e) { return static_cast<HUIANODE> (e.get()); }

        /** The nodes a navigation or search hands back: the first column of its table of requested
            data (only the nodes are asked for, so the table has one column). */
        std::vector<Element> nodesOf (SAFEARRAY* data, bool& ok)
        {
            std::vector<Element> nodes;

            if (data == nullptr)
                return nodes;

            LONG count = 1;

            for (UINT dimension = 1; dimension <= SafeArrayGetDim (data); ++dimension)
            {
                LONG lower = 0, upper = -1;
                SafeArrayGetLBound (data, dimension, &lower);
                SafeArrayGetUBound (data, dimension, &upper);
                count *= upper - lower + 1;
            }

            VARIANT* cells = nullptr;

            if (call ("SafeArrayAccessData", [&] { return SafeArrayAccessData (data, reinterpret_cast<void**> (&cells)); }))
            {
                for (LONG i = 0; ok && i < count; ++i)
                {
                    HUIANODE node = nullptr;
                    ok = call ("UiaHUiaNodeFromVariant", [&] { return nodeFromVariant (&cells[i], &node); });
                    nodes.push_back (hold (node));
                }

                SafeArrayUnaccessData (data);
            }

            SafeArrayDestroy (data);
            return nodes;
        }

        const char* getApiName() const override { return "node functions"; }

        Element getRoot (HWND window) override
        {
            HUIANODE root = nullptr;
            call ("UiaNodeFromHandle", [&] { return nodeFromHandle (window, &root); });
            return hold (root);
        }

        Element navigateFrom (const Element& e, NavigateDirection direction, const char* what, bool& ok)
        {
            SAFEARRAY* data = nullptr;
            BSTR structure = nullptr;
            ok = call (what, [&] { return navigate (of (e), direction, &everything, &justTheNode, &data, &structure); });
            SysFreeString (structure);
            auto nodes = nodesOf (data, ok);
            return nodes.empty() ? Element() : nodes.front();
        }

        Element getFirstChild (const Element& e, bool& ok) override
        {
            return navigateFrom (e, NavigateDirection_FirstChild, "UiaNavigate(FirstChild)", ok);
        }

        Element getNextSibling (const Element& e, bool& ok) override
        {
            return navigateFrom (e, NavigateDirection_NextSibling, "UiaNavigate(NextSibling)", ok);
        }

        std::vector<Element> findDescendants (const Element& root, bool& ok) override
        {
            UiaFindParams params { -1, FALSE, TRUE, &everything };
            SAFEARRAY *data = nullptr, *offsets = nullptr, *structures = nullptr;
            ok = call ("UiaFind(Descendants)", [&] { return find (of (root), &params, &justTheNode, &data, &offsets, &structures); });
            SafeArrayDestroy (offsets);
            SafeArrayDestroy (structures);
            return nodesOf (data, ok);
        }

        bool getControlType (const Element& e, CONTROLTYPEID& type) override
        {
            VARIANT value;
            VariantInit (&value);
            const bool ok = call ("UiaGetPropertyValue(ControlType)", [&] { return getPropertyValue (of (e), UIA_ControlTypePropertyId, &value); });
            type = V_VT (&value) == VT_I4 ? V_I4 (&value) : 0;
            VariantClear (&value);
            return ok;
        }

        bool getName (const Element& e, std::wstring& name) override
        {
            VARIANT value;
            VariantInit (&value);
            const bool ok = call ("UiaGetPropertyValue(Name)", [&] { return getPropertyValue (of (e), UIA_NamePropertyId, &value); });
            name = V_VT (&value) == VT_BSTR && V_BSTR (&value) != nullptr ? std::wstring (V_BSTR (&value), SysStringLen (V_BSTR (&value))) : std::wstring();
            VariantClear (&value);
            return ok;
        }

        bool getProperty (const Element& e, PROPERTYID property, const char* what, VARIANT& value) override
        {
            return call (what, [&] { return getPropertyValue (of (e), property, &value); });
        }

        bool invoke (const Element& e) override
        {
            HUIAPATTERNOBJECT pattern = nullptr;

            if (! call ("UiaGetPatternProvider(Invoke)", [&] { return getPatternProvider (of (e), UIA_InvokePatternId, &pattern); }))
                return false;

            const bool ok = call ("InvokePattern_Invoke", [&] { return invokePattern (pattern); });
            patternRelease (pattern);
            return ok;
        }
    };

    //==============================================================================
    struct Seen
    {
        Reader::Element element;
        std::string type, name;
    };

    Seen describe (Reader& reader, const Reader::Element& element)
    {
        Seen seen { element, "?", "?" };
        CONTROLTYPEID type = 0;
        std::wstring name;

        if (reader.getControlType (element, type))
            seen.type = controlTypeName (type);

        if (reader.getName (element, name))
            seen.name = toUtf8 (name.data(), (int) name.size());

        return seen;
    }

    /** The tree below element, depth first, as the reader walks it, down to deepest. */
    bool walk (Reader& reader, const Reader::Element& element, int depth, int deepest, std::vector<Seen>& seen)
    {
        // Far more than the storefront holds: a tree that never ends is a fault, not a long list.
        constexpr size_t mostElements = 2000;
        constexpr int mostLevels = 32;

        seen.push_back (describe (reader, element));
        writeLine ("element\t" + std::to_string (depth) + "\t" + seen.back().type + "\t" + seen.back().name);

        if (deepest != wholeTree && depth >= deepest)
            return true;

        if (seen.size() >= mostElements || depth >= mostLevels)
        {
            fail ("a tree of more than " + std::to_string (mostElements) + " elements or " + std::to_string (mostLevels) + " levels", E_FAIL);
            return false;
        }

        bool ok = true;

        for (auto child = reader.getFirstChild (element, ok); ok && child != nullptr; child = reader.getNextSibling (child, ok))
            if (! walk (reader, child, depth + 1, deepest, seen))
                return false;

        return ok;
    }

    /** Who serves the window's element, and for which window. */
    void describeRoot (Reader& reader, const Reader::Element& root)
    {
        VARIANT value;
        VariantInit (&value);

        if (reader.getProperty (root, UIA_FrameworkIdPropertyId, "GetPropertyValue(FrameworkId)", value))
            writeLine (std::string ("property\tFrameworkId\t") + (V_VT (&value) == VT_BSTR && V_BSTR (&value) != nullptr ? toUtf8 (V_BSTR (&value), (int) SysStringLen (V_BSTR (&value))) : "?"));

        VariantClear (&value);

        if (reader.getProperty (root, UIA_NativeWindowHandlePropertyId, "GetPropertyValue(NativeWindowHandle)", value))
            writeLine ("property\tNativeWindowHandle\t" + (V_VT (&value) == VT_I4 ? hex ((unsigned) V_I4 (&value), 0) : std::string ("?")));

        VariantClear (&value);
    }

    int run (HWND window, int deepest, const std::string& invokeName)
    {
        std::unique_ptr<Reader> reader = ComReader::create();

        if (reader == nullptr)
            reader = NodeReader::create();

        if (reader == nullptr)
            return 1;

        writeLine (std::string ("api\t") + reader->getApiName());
        const auto root = reader->getRoot (window);

        if (root == nullptr)
            return 1;

        describeRoot (*reader, root);
        std::vector<Seen> seen;
        bool complete = walk (*reader, root, 0, deepest, seen);

        if (deepest == wholeTree)
        {
            bool found = true;

            for (auto& element : reader->findDescendants (root, found))
            {
                seen.push_back (describe (*reader, element));
                writeLine ("found\t" + seen.back().type + "\t" + seen.back().name);
            }

            complete = complete && found;
        }

        if (! invokeName.empty())
        {
            const Seen* target = nullptr;

            for (auto& s : seen)
                if (s.name == invokeName && target == nullptr)
                    target = &s;

            const bool invoked = target != nullptr && reader->invoke (target->element);

            if (target == nullptr)
                fail ("no element named " + invokeName, E_FAIL);
            else if (invoked)
                writeLine ("invoked\t" + target->name);

            complete = complete && invoked;
        }

        return complete ? 0 : 1;
    }

    /** Wine exports functions it does not implement as stubs that raise this exception, which
        nothing can continue from: the client says which function it was and ends. */
    LONG CALLBACK onException (EXCEPTION_POINTERS* pointers)
    {
        constexpr DWORD unimplementedFunction = 0x80000100;
        const auto& record = *pointers->ExceptionRecord;

        if (record.ExceptionCode != unimplementedFunction)
            return EXCEPTION_CONTINUE_SEARCH;

        const auto* module = record.NumberParameters >= 2 ? reinterpret_cast<const char*> (record.ExceptionInformation[0]) : nullptr;
        const auto* function = record.NumberParameters >= 2 ? reinterpret_cast<const char*> (record.ExceptionInformation[1]) : nullptr;
        writeLine (std::string ("unimplemented\t") + (module != nullptr ? module : "?") + "." + (function != nullptr ? function : "?"));
        ExitProcess (4);
    }

    HWND findWindow (const std::wstring& title, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);

        for (;;)
        {
            auto found = findVisibleWindowTitled (title);

            if (found != nullptr || std::chrono::steady_clock::now() > end)
                return found;

            Sleep (100);
        }
    }
}

int main (int argc, char* argv[])
{
    std::wstring title;
    HWND window = nullptr;
    std::string invokeName;
    int deepest = wholeTree, timeout = 60;
    bool understood = argc % 2 == 1;

    for (int i = 1; understood && i + 1 < argc; i += 2)
    {
        const std::string option (argv[i]);

        if (option == "--title")
            title = fromUtf8 (argv[i + 1]);
        else if (option == "--hwnd")
            window = reinterpret_cast<HWND> ((uintptr_t) std::strtoull (argv[i + 1], nullptr, 16));
        else if (option == "--depth")
            deepest = std::max (std::atoi (argv[i + 1]), 0);
        else if (option == "--invoke")
            invokeName = argv[i + 1];
        else if (option == "--timeout")
            timeout = std::atoi (argv[i + 1]);
        else
            understood = false;
    }

    if (! understood || title.empty() == (window == nullptr) || timeout <= 0)
    {
        std::fputs ("usage: automation-client (--title <window title> | --hwnd <hex>) [--depth <n>] [--invoke <name>] [--timeout <seconds>]\n", stderr);
        return 2;
    }

    // A provider that never answers would hold the client for ever: the test is told which call.
    std::thread ([timeout] {
        std::this_thread::sleep_for (std::chrono::seconds (timeout));
        writeLine (std::string ("timeout\t") + currentCall.load());
        ExitProcess (3);
    }).detach();

    AddVectoredExceptionHandler (1, onException);

    if (window == nullptr)
        window = findWindow (title, timeout / 2);

    if (window == nullptr || ! IsWindow (window))
    {
        fail ("no such window", HRESULT_FROM_WIN32 (ERROR_INVALID_WINDOW_HANDLE));
        return 1;
    }

    writeLine ("window\t" + hex ((uintptr_t) window, 0));

    if (! call ("CoInitializeEx", [] { return CoInitializeEx (nullptr, COINIT_MULTITHREADED); }))
        return 1;

    // Whether the window's program hands out a provider at all, asked as UI Automation asks it.
    DWORD_PTR answer = 0;
    currentCall = "WM_GETOBJECT";

    if (SendMessageTimeoutW (window, WM_GETOBJECT, 0, uiaRootObjectId, SMTO_ABORTIFHUNG, 10000, &answer) == 0)
        fail ("SendMessageTimeout(WM_GETOBJECT)", HRESULT_FROM_WIN32 (GetLastError()));
    else
        writeLine ("program\t" + hex (answer, 0));

    const auto code = run (window, deepest, invokeName);
    std::fflush (stdout);
    ExitProcess ((UINT) code);
}
