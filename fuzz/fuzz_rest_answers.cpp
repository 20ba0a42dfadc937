// Fuzz target for the answers of the REST backends: the bytes are an answer
// body as it arrives, decoded as the HTTP client decodes it (once declared
// JSON, once as text), logged with its credentials masked, then read as each
// record the typed clients expect of a successful answer, and as the error
// of a failed one. Whatever decodes must survive a round trip through its
// own encoding unchanged.

#include "api/typed_answer.h"
#include "models/auth_data.h"
#include "models/root_payload.h"
#include "models/terminal_records.h"
#include "support/libs/rest/answer_body.h"
#include "support/libs/rest/credential_mask.h"
#include "support/libs/rest/request_exception.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const Json &json)
{
    std::fprintf(stderr, "%s changed in a round trip:\n%s\n", what, json.dump().c_str());
    std::abort();
}

template<class Record> void readRecord(const HttpResponse &response, const char *what)
{
    try {
        const Record record = decodeAnswer<Record>(response);
        if (!(Record::fromJson(record.toJson()) == record))
            fail(what, record.toJson());
    } catch (const HttpError &error) {
        // An answer that is not the record fails its call as undecodable.
        if (error.kind() != HttpError::Kind::Decoding)
            throw;
    }
}

template<class Read> void tryRead(Read read)
{
    try {
        read();
    } catch (const DocumentError &) {
        // A clear refusal is the expected outcome for most inputs.
    }
}

void readComponentConfigs(const Json &body)
{
    const QList<TerminalComponentConfig> configs = decodeComponentConfigs(body);
    if (decodeComponentConfigs(toJsonArray(configs)) != configs)
        fail("component configurations", toJsonArray(configs));
}

void readSuccess(const HttpResponse &response)
{
    readRecord<AuthData>(response, "token record");
    readRecord<RootPayload>(response, "pairing");
    readRecord<ConnectResponse>(response, "connect answer");
    readRecord<TaskResponse>(response, "task");
    readRecord<TerminalDto>(response, "terminal");
    tryRead([&] { readComponentConfigs(response.body); });
    tryRead([&] { parseTerminalIds(response.body); });
}

void readFailure(const HttpResponse &response)
{
    const RequestException exception = RequestExceptionMapper().instanceException(response);
    exception.toString();
}

void readAnswer(const QByteArray &raw, const QByteArray &contentType, int status)
{
    HttpResponse response;
    response.status = status;
    response.rawBody = raw;
    const bool success = status < 300;
    try {
        response.body = decodeAnswerBody(raw, contentType, success, response.request);
    } catch (const HttpError &error) {
        if (error.kind() != HttpError::Kind::Decoding)
            throw;
        return;
    }
    CredentialMask::bodyText(response.body);
    if (success)
        readSuccess(response);
    else
        readFailure(response);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray contentType : { "application/json; charset=utf-8", "text/plain" }) {
        readAnswer(raw, contentType, 200);
        readAnswer(raw, contentType, 400);
    }
    return 0;
}
