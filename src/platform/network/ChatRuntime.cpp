/*
 * Owns one chat client and ties it to the engine's life. CreateClient must succeed before Connect
 * can, and the app settings are copied at Connect, so they have to be set by then. NetworkReceive
 * services the client, and ApplicationQuit runs the quit handlers before closing the connection.
 */
#include "platform/network/ChatRuntime.h"

#include <cctype>
#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/net/IdentitySecretStore.h"

namespace kelvane {

ChatRuntime::ChatRuntime(Engine& engine) : engine_(engine) {}

ChatRuntime::~ChatRuntime() {
    if (client_) client_->Disconnect();
}

void ChatRuntime::SetAppSettings(std::string appId, std::string appVersion) {
    appId_ = std::move(appId);
    appVersion_ = std::move(appVersion);
}

chat::ChatClient* ChatRuntime::CreateClient(chat::ChatCallbacks callbacks) {
    // A second call returns the existing client and ignores the callbacks passed in.
    if (client_) return client_.get();
    if (!transportFactory_) return nullptr;
    std::unique_ptr<chat::ChatTransport> transport = transportFactory_();
    if (!transport) return nullptr;
    // The caller's callback is moved out and wrapped, so statuses_ is up to date before it runs.
    auto forward = std::move(callbacks.statusUpdate);
    callbacks.statusUpdate = [this, forward](const std::string& user, int status, bool gotMessage,
                                             const std::string& message) {
        Status& s = statuses_[user];
        s.status = status;
        // Without a message in the update, the last known text stays in place.
        if (gotMessage) {
            s.gotMessage = true;
            s.message = message;
        }
        if (forward) forward(user, status, gotMessage, message);
    };
    client_ = std::make_unique<chat::ChatClient>(std::move(transport), std::move(callbacks));
    return client_.get();
}

std::string ChatRuntime::Secret(const std::string& userId) const {
    std::string safe;
    // Replacing other characters keeps separators out of the file name: "ann.b" gives
    // chat-identity-ann_b.secret. The cast is needed because isalnum is undefined for negative
    // char values.
    for (char c : userId) safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const std::string& dir = engine_.options().saveDir;
    std::filesystem::path path = std::filesystem::path(dir.empty() ? "." : dir) / ("chat-identity-" + safe + ".secret");
    return net::IdentitySecretStore::LoadOrCreate(path.string()).value_or(std::string());
}

bool ChatRuntime::Connect(const std::string& userId, const std::string& region) {
    if (!client_ || userId.empty()) return false;
    chat::ChatSettings s;
    s.appId = appId_;
    s.appVersion = appVersion_;
    s.region = region;
    s.userId = userId;
    s.secret = Secret(userId);
    return client_->Connect(s);
}

int ChatRuntime::AddQuitHandler(std::function<void()> handler) {
    // Stores the token before the return statement advances it, so the caller gets the one kept
    // with the handler.
    quitHandlers_.emplace_back(nextToken_, std::move(handler));
    return nextToken_++;
}

void ChatRuntime::RemoveQuitHandler(int token) {
    std::erase_if(quitHandlers_, [token](const auto& h) { return h.first == token; });
}

void ChatRuntime::NetworkReceive() {
    if (client_) client_->Service();
}

void ChatRuntime::ApplicationQuit() {
    // Iterates over a copy, because a handler may add or remove handlers; one removed during the
    // loop still runs.
    auto handlers = quitHandlers_;
    for (auto& [token, fn] : handlers)
        if (fn) fn();
    if (!client_) return;
    client_->Service();  // sends what the handlers queued
    client_->Disconnect();
}

}  // namespace kelvane
