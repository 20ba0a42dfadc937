#include "share_sheet_text_sharing.h"

#include "support/libs/logger/log.h"

#include <QWindow>

#include <windows.h>
// after windows.h, whose types they use
#include <atomic>
#include <eventtoken.h>
#include <inspectable.h>
#include <roapi.h>
#include <shobjidl.h>
#include <winstring.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;
using namespace Qt::StringLiterals;

namespace {

// The part of Windows.ApplicationModel.DataTransfer that sharing a text
// needs, declared by its published layout: mingw-w64 has no header for it.
// Each interface lists its methods in order up to the last one called.

constexpr GUID iidDataTransferManager { 0xa5caee9b, 0x8708, 0x49d1,
    { 0x8d, 0x36, 0x67, 0xd2, 0x5a, 0x8d, 0xa0, 0x0c } };
// ITypedEventHandler<DataTransferManager, DataRequestedEventArgs>
constexpr GUID iidDataRequestedHandler { 0xec6f9cc8, 0x46d0, 0x5e0e,
    { 0xb4, 0xd2, 0x7d, 0x77, 0x73, 0xae, 0x37, 0xa0 } };
constexpr GUID iidAgileObject { 0x94ea2b94, 0xe9cc, 0x49e0,
    { 0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90 } };

struct IDataPackagePropertySet : IInspectable
{
    virtual HRESULT STDMETHODCALLTYPE get_Title(HSTRING *value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Title(HSTRING value) = 0;
};

struct IDataPackage : IInspectable
{
    virtual HRESULT STDMETHODCALLTYPE GetView(IInspectable **value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Properties(IDataPackagePropertySet **value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestedOperation(INT32 *value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RequestedOperation(INT32 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_OperationCompleted(
        IUnknown *handler, EventRegistrationToken *token)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_OperationCompleted(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Destroyed(
        IUnknown *handler, EventRegistrationToken *token)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Destroyed(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetData(HSTRING formatId, IInspectable *value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDataProvider(HSTRING formatId, IUnknown *provider) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetText(HSTRING value) = 0;
};

struct IDataRequest : IInspectable
{
    virtual HRESULT STDMETHODCALLTYPE get_Data(IDataPackage **value) = 0;
};

struct IDataRequestedEventArgs : IInspectable
{
    virtual HRESULT STDMETHODCALLTYPE get_Request(IDataRequest **value) = 0;
};

struct IDataTransferManager;

struct IDataRequestedHandler : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Invoke(
        IDataTransferManager *sender, IDataRequestedEventArgs *args)
        = 0;
};

struct IDataTransferManager : IInspectable
{
    virtual HRESULT STDMETHODCALLTYPE add_DataRequested(
        IDataRequestedHandler *handler, EventRegistrationToken *token)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DataRequested(EventRegistrationToken token) = 0;
};

// A Windows Runtime string of a QString, released with it.
class HString
{
public:
    explicit HString(const QString &text)
    {
        // On failure the string stays null, which reads as empty.
        WindowsCreateString(reinterpret_cast<PCWSTR>(text.utf16()), UINT32(text.size()), &m_value);
    }
    ~HString() { WindowsDeleteString(m_value); }

    HString(const HString &) = delete;
    HString &operator=(const HString &) = delete;

    HSTRING get() const { return m_value; }

private:
    HSTRING m_value = nullptr;
};

// Fills the data the share sheet asks for with the title and the text.
class DataRequestedHandler final : public IDataRequestedHandler
{
public:
    DataRequestedHandler(QString title, QString text)
        : m_title(std::move(title))
        , m_text(std::move(text))
    { }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, iidAgileObject)
            || IsEqualIID(iid, iidDataRequestedHandler)) {
            *object = static_cast<IDataRequestedHandler *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Invoke(IDataTransferManager *, IDataRequestedEventArgs *args) override
    {
        if (!args)
            return E_INVALIDARG;
        ComPtr<IDataRequest> request;
        ComPtr<IDataPackage> package;
        ComPtr<IDataPackagePropertySet> properties;
        HRESULT result = args->get_Request(&request);
        if (SUCCEEDED(result))
            result = request->get_Data(&package);
        if (SUCCEEDED(result))
            result = package->get_Properties(&properties);
        if (SUCCEEDED(result))
            result = properties->put_Title(HString(m_title).get());
        if (SUCCEEDED(result))
            result = package->SetText(HString(m_text).get());
        return result;
    }

private:
    ~DataRequestedHandler() = default;

    std::atomic<ULONG> m_references = 1;
    const QString m_title;
    const QString m_text;
};

QString describe(const char *step, HRESULT result)
{
    return QString::fromLatin1(step) + u": HRESULT 0x"_s
        + QString::number(quint32(result), 16).rightJustified(8, u'0');
}

} // namespace

TextSharing::Outcome ShareSheetTextSharing::share(
    const QString &title, const QString &text, QWindow *window)
{
    const auto failed = [](const QString &reason) {
        logE(u"Не удалось открыть окно «Поделиться»"_s, reason);
        return Outcome { false, u"Не удалось открыть окно «Поделиться»"_s };
    };
    // The sheet belongs to the top-level window, also where the board's
    // view is embedded in the host's window.
    const HWND target
        = window ? GetAncestor(reinterpret_cast<HWND>(window->winId()), GA_ROOT) : nullptr;
    if (!target)
        return failed(u"no window"_s);

    ComPtr<IDataTransferManagerInterop> interop;
    HRESULT result = RoGetActivationFactory(
        HString(u"Windows.ApplicationModel.DataTransfer.DataTransferManager"_s).get(),
        __uuidof(IDataTransferManagerInterop), reinterpret_cast<void **>(interop.GetAddressOf()));
    if (FAILED(result))
        return failed(describe("RoGetActivationFactory", result));
    ComPtr<IDataTransferManager> manager;
    result = interop->GetForWindow(
        target, iidDataTransferManager, reinterpret_cast<void **>(manager.GetAddressOf()));
    if (FAILED(result))
        return failed(describe("GetForWindow", result));

    if (m_registeredWindow == reinterpret_cast<quintptr>(target))
        manager->remove_DataRequested(EventRegistrationToken { m_registration });
    m_registeredWindow = 0;
    ComPtr<IDataRequestedHandler> handler;
    handler.Attach(new DataRequestedHandler(title, text));
    EventRegistrationToken token {};
    result = manager->add_DataRequested(handler.Get(), &token);
    if (FAILED(result))
        return failed(describe("add_DataRequested", result));
    m_registeredWindow = reinterpret_cast<quintptr>(target);
    m_registration = token.value;

    result = interop->ShowShareUIForWindow(target);
    if (FAILED(result))
        return failed(describe("ShowShareUIForWindow", result));
    logI(u"Окно «Поделиться» открыто: "_s + title);
    return { true, QString() };
}
