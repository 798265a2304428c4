// What the automation client declares of UI Automation's client side itself, which MinGW-w64 10
// leaves out: the COM interfaces (its uiautomationclient.h has the property and pattern ids only)
// and the node functions of uiautomationcore.dll they are built on (its uiautomationcoreapi.h
// declares none of them, and does not compile as C++). Each interface's table lists its
// methods in the order Windows lays them out, up to the last one the client calls; those it never
// calls are there for their places alone.

#pragma once

#include <windows.h>
#include <ole2.h>
#include <uiautomationclient.h>

// Declares the pieces a client needs to read another process's UI through UI Automation, in two
// parallel ways: the COM route, and the node functions of uiautomationcore.dll. On the COM route,
// IUIAutomation is created from the class and interface ids below. It yields elements for a window
// or for the desktop root, and those elements search with a condition and a TreeScope, walk with a
// tree walker, and hand out patterns such as Invoke. On the node route, HUIANODE handles stand in
// for elements, with UiaCacheRequest and UiaFindParams describing what to fetch. The constant is
// typed LPARAM so it can travel as a window message's object id.
constexpr LPARAM uiaRootObjectId = -25;

// Bit flags that may be ORed together, so Subtree is 0x01 | 0x02 | 0x04 = 0x07, meaning the
// element itself plus everything beneath it.
enum TreeScope
{
    TreeScope_Element = 0x01,
    TreeScope_Children = 0x02,
    TreeScope_Descendants = 0x04,
    TreeScope_Subtree = TreeScope_Element | TreeScope_Children | TreeScope_Descendants
};

struct IUIAutomationElement;
struct IUIAutomationTreeWalker;

// Nothing is ever called on a condition, so it needs no methods beyond IUnknown. It is only
// obtained from IUIAutomation and then passed back in.
struct IUIAutomationCondition : public IUnknown
{
};

// Indices run from 0 to the value get_Length reports, minus one, as usual for UI Automation
// arrays.
struct IUIAutomationElementArray : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE get_Length (int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetElement (int index, IUIAutomationElement** element) = 0;
};

struct IUIAutomationInvokePattern : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

// Only the order of these declarations matters to the compiler's vtable. SetFocus must stay in the
// first slot after IUnknown's three, and every later method keeps its place only while each one
// before it stays. Dropping or reordering any entry makes later calls land on the wrong Windows
// method.
struct IUIAutomationElement : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeId (SAFEARRAY** runtimeId) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirst (TreeScope scope, IUIAutomationCondition* condition, IUIAutomationElement** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAll (TreeScope scope, IUIAutomationCondition* condition, IUIAutomationElementArray** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache (TreeScope scope, IUIAutomationCondition* condition, IUnknown* cacheRequest, IUIAutomationElement** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache (TreeScope scope, IUIAutomationCondition* condition, IUnknown* cacheRequest, IUIAutomationElementArray** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache (IUnknown* cacheRequest, IUIAutomationElement** updated) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue (PROPERTYID property, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx (PROPERTYID property, BOOL ignoreDefaultValue, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue (PROPERTYID property, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx (PROPERTYID property, BOOL ignoreDefaultValue, VARIANT* value) = 0;
    // Asked with iidInvokePattern, this fills patternObject with an IUIAutomationInvokePattern
    // whose Invoke activates the control.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs (PATTERNID pattern, REFIID riid, void** patternObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs (PATTERNID pattern, REFIID riid, void** patternObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern (PATTERNID pattern, IUnknown** patternObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPattern (PATTERNID pattern, IUnknown** patternObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedParent (IUIAutomationElement** parent) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedChildren (IUIAutomationElementArray** children) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId (int* processId) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType (CONTROLTYPEID* controlType) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentLocalizedControlType (BSTR* controlType) = 0;
    // The returned BSTR belongs to the caller, who frees it with SysFreeString, per the COM rule
    // for out-parameter strings.
    virtual HRESULT STDMETHODCALLTYPE get_CurrentName (BSTR* name) = 0;
};

struct IUIAutomationTreeWalker : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetParentElement (IUIAutomationElement* element, IUIAutomationElement** parent) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFirstChildElement (IUIAutomationElement* element, IUIAutomationElement** first) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLastChildElement (IUIAutomationElement* element, IUIAutomationElement** last) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNextSiblingElement (IUIAutomationElement* element, IUIAutomationElement** next) = 0;
};

// Obtained through CoCreateInstance with clsidUIAutomation and iidUIAutomation. The table stops at
// CreateTrueCondition, which yields the condition that matches every element.
struct IUIAutomation : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE CompareElements (IUIAutomationElement* first, IUIAutomationElement* second, BOOL* same) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds (SAFEARRAY* first, SAFEARRAY* second, BOOL* same) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElement (IUIAutomationElement** root) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle (HWND window, IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromPoint (POINT point, IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElement (IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache (IUnknown* cacheRequest, IUIAutomationElement** root) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache (HWND window, IUnknown* cacheRequest, IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache (POINT point, IUnknown* cacheRequest, IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache (IUnknown* cacheRequest, IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker (IUIAutomationCondition* condition, IUIAutomationTreeWalker** walker) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker (IUIAutomationTreeWalker** walker) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker (IUIAutomationTreeWalker** walker) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker (IUIAutomationTreeWalker** walker) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition (IUIAutomationCondition** condition) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition (IUIAutomationCondition** condition) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition (IUIAutomationCondition** condition) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest (IUnknown** cacheRequest) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition (IUIAutomationCondition** condition) = 0;
};

// The class and interface ids Windows gives them.
constexpr CLSID clsidUIAutomation { 0xff48dba4, 0x60ef, 0x4201, { 0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e } };
constexpr IID iidUIAutomation { 0x30cbe57d, 0xd9d0, 0x452a, { 0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee } };
// Passed as the riid of GetCurrentPatternAs so the result can be used as an
// IUIAutomationInvokePattern.
constexpr IID iidInvokePattern { 0xfb377fbe, 0x8ea6, 0x46d5, { 0x9c, 0x73, 0x64, 0x99, 0x64, 0x2d, 0x30, 0x59 } };

//==============================================================================
// The node functions, taken from uiautomationcore.dll at run time (MinGW-w64 has no import library
// for it).
DECLARE_HANDLE (HUIANODE);
// DECLARE_HANDLE gives node and pattern handles distinct pointer types, so passing one where the
// other is expected fails to compile.
DECLARE_HANDLE (HUIAPATTERNOBJECT);

// The true condition needs no data beyond its tag, which is why UiaCondition below carries only
// that field.
enum ConditionType
{
    ConditionType_True = 0
};

// Full asks a cache request to return live node handles alongside the cached values.
enum AutomationElementMode
{
    AutomationElementMode_None = 0,
    AutomationElementMode_Full = 1
};

struct UiaCondition
{
    // The leading tag that tells uiautomationcore.dll which kind of condition this struct is.
    ConditionType conditionType;
};

struct UiaCacheRequest
{
    // Restricts which elements the cache walk considers part of the tree.
    UiaCondition* viewCondition;
    TreeScope scope;
    PROPERTYID* properties;
    int numProperties;
    PATTERNID* patterns;
    int numPatterns;
    AutomationElementMode elementMode;
};

// Describes one search for the node find function: how deep below the start node to look, and
// whether to stop at the first match.
struct UiaFindParams
{
    int maxDepth;
    BOOL findFirst;
    // When set, the start node itself is not tested against findCondition, so only its descendants
    // can match.
    BOOL excludeRoot;
    // The test each candidate node must pass; a ConditionType_True condition here makes every node
    // within maxDepth a match.
    UiaCondition* findCondition;
};

using UiaNodeFromHandleFunction = HRESULT (WINAPI*) (HWND, HUIANODE*);
using UiaNodeReleaseFunction = BOOL (WINAPI*) (HUIANODE);
using UiaGetPropertyValueFunction = HRESULT (WINAPI*) (HUIANODE, PROPERTYID, VARIANT*);
using UiaNavigateFunction = HRESULT (WINAPI*) (HUIANODE, NavigateDirection, UiaCondition*, UiaCacheRequest*, SAFEARRAY**, BSTR*);
using UiaFindFunction = HRESULT (WINAPI*) (HUIANODE, UiaFindParams*, UiaCacheRequest*, SAFEARRAY**, SAFEARRAY**, SAFEARRAY**);
using UiaHUiaNodeFromVariantFunction = HRESULT (WINAPI*) (VARIANT*, HUIANODE*);
using UiaGetPatternProviderFunction = HRESULT (WINAPI*) (HUIANODE, PATTERNID, HUIAPATTERNOBJECT*);
using UiaPatternReleaseFunction = BOOL (WINAPI*) (HUIAPATTERNOBJECT);
using InvokePatternInvokeFunction = HRESULT (WINAPI*) (HUIAPATTERNOBJECT);
