#pragma once
// The engine's side of HTTP: owns the engine's HttpClient and moves its transfers along once per
// frame (callbacks run there; timed routines wait on a request's done()). Also holds the ranking
// database's base address, a setting of the program ("http://127.0.0.1:PORT" for the embedded
// database, the server's address otherwise); empty means the game has no ranking.
#include <string>

#include "platform/core/EngineModule.h"
#include "platform/http/HttpClient.h"

namespace kelvane {

class Engine;

class HttpRuntime : public EngineModule {
public:
    explicit HttpRuntime(Engine&) {}

    http::HttpClient& client() { return client_; }
    void SetRankingBaseUrl(std::string url);
    const std::string& rankingBaseUrl() const { return rankingBaseUrl_; }
    // The ranking document's address: the base address and "/.json".
    std::string RankingUrl() const;

    void FrameBegin() override { client_.Poll(); }

private:
    http::HttpClient client_;
    std::string rankingBaseUrl_;
};

}  // namespace kelvane
