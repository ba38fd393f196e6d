// SPDX-License-Identifier: GPL-3.0-or-later
// The libcurl functions the program calls, resolved the first time one of them runs. The program
// is not linked against libcurl: with its TLS, proxy, directory and authentication libraries it
// is some 25 shared libraries and megabytes of memory that a start and a session without any
// transfer never need. The first transfer loads it; should it be missing, every call fails as
// libcurl's own calls fail on a handle it could not make.

// The checking macros of curl.h would wrap the definitions below.
#define CURL_DISABLE_TYPECHECK
#include <cstdarg>
#include <curl/curl.h>
#include <dlfcn.h>
#include <type_traits>

// curl.h declares the variadic functions with an enum as their last named parameter, and so do
// these definitions; clang calls va_start after such a parameter undefined, GCC and libcurl's own
// definitions rely on it as every ABI the program runs on does.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wvarargs"
#endif

namespace {
struct TCurlLibrary {
    decltype(&curl_global_init) GlobalInit = nullptr;
    decltype(&curl_easy_init) EasyInit = nullptr;
    decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
    decltype(&curl_easy_reset) EasyReset = nullptr;
    decltype(&curl_easy_setopt) EasySetopt = nullptr;
    decltype(&curl_easy_getinfo) EasyGetinfo = nullptr;
    decltype(&curl_easy_strerror) EasyStrerror = nullptr;
    decltype(&curl_free) Free = nullptr;
    decltype(&curl_slist_append) SlistAppend = nullptr;
    decltype(&curl_slist_free_all) SlistFreeAll = nullptr;
    decltype(&curl_multi_init) MultiInit = nullptr;
    decltype(&curl_multi_cleanup) MultiCleanup = nullptr;
    decltype(&curl_multi_add_handle) MultiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) MultiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) MultiPerform = nullptr;
    decltype(&curl_multi_info_read) MultiInfoRead = nullptr;
    decltype(&curl_multi_poll) MultiPoll = nullptr;
    decltype(&curl_multi_wakeup) MultiWakeup = nullptr;
    decltype(&curl_url) Url = nullptr;
    decltype(&curl_url_cleanup) UrlCleanup = nullptr;
    decltype(&curl_url_get) UrlGet = nullptr;
    decltype(&curl_url_set) UrlSet = nullptr;
    bool Loaded = false;

    TCurlLibrary() {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        bool all = true;
        auto find = [library, &all](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            all = all && function;
        };
        find(GlobalInit, "curl_global_init");
        find(EasyInit, "curl_easy_init");
        find(EasyCleanup, "curl_easy_cleanup");
        find(EasyReset, "curl_easy_reset");
        find(EasySetopt, "curl_easy_setopt");
        find(EasyGetinfo, "curl_easy_getinfo");
        find(EasyStrerror, "curl_easy_strerror");
        find(Free, "curl_free");
        find(SlistAppend, "curl_slist_append");
        find(SlistFreeAll, "curl_slist_free_all");
        find(MultiInit, "curl_multi_init");
        find(MultiCleanup, "curl_multi_cleanup");
        find(MultiAddHandle, "curl_multi_add_handle");
        find(MultiRemoveHandle, "curl_multi_remove_handle");
        find(MultiPerform, "curl_multi_perform");
        find(MultiInfoRead, "curl_multi_info_read");
        find(MultiPoll, "curl_multi_poll");
        find(MultiWakeup, "curl_multi_wakeup");
        find(Url, "curl_url");
        find(UrlCleanup, "curl_url_cleanup");
        find(UrlGet, "curl_url_get");
        find(UrlSet, "curl_url_set");
        // The library stays loaded for the program's life: handles made by it may live until the end.
        Loaded = all;
    }
};

const TCurlLibrary& curlLibrary() {
    static const TCurlLibrary library;
    return library;
}
} // namespace

extern "C" {
CURLcode curl_global_init(long flags) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.GlobalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.EasyInit() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
    const TCurlLibrary& c = curlLibrary();
    if (c.Loaded)
        c.EasyCleanup(curl);
}

void curl_easy_reset(CURL* curl) {
    const TCurlLibrary& c = curlLibrary();
    if (c.Loaded)
        c.EasyReset(curl);
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    const TCurlLibrary& c = curlLibrary();
    if (!c.Loaded)
        return CURLE_FAILED_INIT;
    // The option's number says the type of its value, as libcurl itself reads it.
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = c.EasySetopt(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_OFF_T)
        result = c.EasySetopt(curl, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_BLOB)
        result = c.EasySetopt(curl, option, va_arg(args, curl_off_t));
    else
        result = c.EasySetopt(curl, option, va_arg(args, void*));
    va_end(args);
    return result;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    const TCurlLibrary& c = curlLibrary();
    if (!c.Loaded)
        return CURLE_FAILED_INIT;
    // Every piece of information is written through a pointer.
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return c.EasyGetinfo(curl, info, out);
}

const char* curl_easy_strerror(CURLcode code) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.EasyStrerror(code) : "libcurl could not be loaded";
}

void curl_free(void* p) {
    const TCurlLibrary& c = curlLibrary();
    if (c.Loaded)
        c.Free(p);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.SlistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    const TCurlLibrary& c = curlLibrary();
    if (c.Loaded)
        c.SlistFreeAll(list);
}

CURLM* curl_multi_init(void) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.MultiInit() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.MultiCleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.MultiAddHandle(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.MultiRemoveHandle(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.MultiPerform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.MultiInfoRead(multi, left) : nullptr;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs,
                          int* ready) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.MultiPoll(multi, extra, extraCount, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.MultiWakeup(multi) : CURLM_BAD_HANDLE;
}

CURLU* curl_url(void) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.Url() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    const TCurlLibrary& c = curlLibrary();
    if (c.Loaded)
        c.UrlCleanup(url);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** value, unsigned int flags) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.UrlGet(url, part, value, flags) : CURLUE_BAD_HANDLE;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* value, unsigned int flags) {
    const TCurlLibrary& c = curlLibrary();
    return c.Loaded ? c.UrlSet(url, part, value, flags) : CURLUE_BAD_HANDLE;
}
}
