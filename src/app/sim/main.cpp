// kelvane-sim: whole matches with computer players, headless. Prints one JSON line.
//
//   kelvane-sim --players N --mode versus|single --stage lobby|LevelK|random --seconds S --seed K
//               [--server HOST:PORT] [--data-dir D] [--confirm] [--full-time] [--chase-range R]
//               [--surrender-after S] [--kinds K1,K2,…] [--social [--chat-port Q]]
//               [--complete-count C] [--stages N]
//
// --stage lobby (the default): every client goes through the start scene and the lobby, joins a
//   random room with the join button (client 0 first, so it is the master), and the master
//   presses start once all N are in; the lobby hands out the teams and picks the stage (random
//   with two or more players, the profile's next stage alone). "via": "lobby" in the result.
// --stage LevelK or random (drawn from the seed), or --mode single with more than one player
//   (one side against the stage, which the lobby never makes): set up directly, without the
//   lobby. "via": "direct".
// --confirm: press the result screens' confirm controls at the end (through the lobby, wait
//   until the lobby has paid the result into each profile under D/client-K/).
// --social (two players through the lobby): before the match the bots befriend each other by id
//   in the friend window, see each other online, chat, and go into the first one's private room
//   by invitation (declining a first one), all through the lobby's windows; the match is played
//   in that room. Each client's result adds "friends", "chats", "invited_into_room" and
//   "decline_seen".
// --client K --room NAME (with --server and a fixed or random stage): this process plays only
//   client K; the match starts once --players members are in the room, whichever processes they
//   run in. Progress lines go to stderr ("joined room", "is in the stage", "is the master now");
//   the result carries "master_since" and "room_objects" for each client. A connection lost
//   during the match ends the run with an "error" and exit status 1.
// --surrender-after S (through the lobby): the last client gives up with the back key after S
//   seconds of play, so the match is decided in a known time whatever the fight would do.
// --kinds Knight,Monk,…: the character kind of each client in order (names or numbers 0–9);
//   without it every client's kind is drawn from the seed.
// --complete-count C: every profile has finished all thirteen stages C times before the match,
//   so the stage plays as on pass C + 1 (shorter waves, higher kill targets, tougher enemies).
// --stages N (one player, through the lobby): N matches in a row in this process, each confirmed
//   and paid before the next, on one profile, so the lobby's next stage follows the profile's
//   lastStage (a win moves on, a loss steps back, a win on Level13 starts the next pass). Prints
//   one JSON line: each match's stage, outcome, seconds and the profile's lastStage and
//   completeCount after it, and the totals.
//
// At the end play pauses everywhere until the world has settled (a second at least, then until no
// view changes) and every client's view is compared with client 0's: "agree" (tile owners, each
// character's health, the network objects alive) and "difference" (the first one).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <strings.h>

#include <CLI/CLI.hpp>

#include "app/sim/Simulation.h"

namespace {

const char* const kKinds[] = {"Knight", "Mage",     "Archer",  "Cleric",    "BombMan",
                              "Poet",   "Summoner", "Weather", "Berserker", "Monk"};

// A kind by its name (any case) or its number; -1 when it is neither.
int KindOf(const std::string& text) {
    for (int i = 0; i < 10; ++i) {
        if (text == std::to_string(i) || strcasecmp(text.c_str(), kKinds[i]) == 0) return i;
    }
    return -1;
}

// What the result's keys mean, for --help.
const char* const kResultHelp = R"(
Result: one JSON line. Per client:
  outcome       "win", "lose" or "none" (no result screen shown by the end)
  damage        health this client's hits took from opposing characters
  damage_taken  health opposing characters' hits took from this client's character (the same
                hits as the opponents' "damage": the two agree)
  hp_lost       all health the character lost, to characters, enemies and hazards alike
  alive         the character ended with health above 0
  state         a digest of this client's view at the end: every character copy (position,
                health, skill points, side, alive) and every tile's side; clients that see the
                same world give the same digest)";

// The match, with a progress line on stderr every few seconds once a run has taken longer than
// that (the JSON result alone stays on stdout).
kelvane::sim::SimResult Run(const kelvane::sim::SimOptions& o) {
    using Clock = std::chrono::steady_clock;
    constexpr double kEvery = 2.0;
    kelvane::sim::Simulation sim(o);
    if (!sim.Setup()) return sim.result();
    auto next = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kEvery));
    while (!sim.Done()) {
        sim.Step();
        if (Clock::now() < next) continue;
        std::fprintf(stderr, "kelvane-sim: %.0f of %.0f s played\n", sim.simulatedSeconds(), o.seconds);
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kEvery));
    }
    return sim.Finish();
}

}  // namespace

int main(int argc, char** argv) {
    kelvane::sim::SimOptions o;
    std::string mode = "versus";
    bool fullTime = false;
    std::string kinds;
    CLI::App cli{"Kelvane headless matches with computer players"};
    cli.footer(kResultHelp);
    cli.add_option("--players", o.players, "number of clients, 1 to 6")->check(CLI::Range(1, 6));
    cli.add_option("--mode", mode, "versus (two sides) or single (one side against the stage)")
        ->check(CLI::IsMember({"versus", "single"}));
    cli.add_option("--stage", o.stage, "lobby (the lobby picks; default), Level1 .. Level13, or random");
    cli.add_option("--seconds", o.seconds, "simulated seconds of play at most")->check(CLI::PositiveNumber);
    cli.add_option("--seed", o.seed, "seed of the match");
    cli.add_option("--server", o.server, "HOST:PORT of a running kelvane-server (default: in process)");
    cli.add_option("--data-dir", o.dataDir, "folder for the clients' profiles (client-K/); default: temporary");
    cli.add_option("--content-dir", o.contentDir, "folder of the game's data (templates/, scenes/); default: the build's")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--chase-range", o.chaseRange, "world units within which a bot chases (default: the bot's own, 7)");
    cli.add_flag("--confirm", o.confirm, "press the win or lose screen's confirm control at the end");
    cli.add_option("--surrender-after", o.surrenderAfter, "through the lobby: the last client gives up after S seconds")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--client", o.client,
                   "play only this client (0 .. players - 1) of the match, over --server; the others run in "
                   "other processes")
        ->check(CLI::Range(0, 5));
    cli.add_option("--room", o.room, "with --client: the room to join or create (default: named after the seed)");
    cli.add_flag("--full-time", fullTime, "play all the seconds even when every client is decided");
    cli.add_option("--kinds", kinds, "character kind of each client in order, e.g. Knight,Monk (names or 0-9)");
    cli.add_flag("--social", o.social, "befriend, chat and invite through the lobby's windows first (2 players)");
    cli.add_option("--chat-port", o.chatPort, "with --server: the server's chat port (default PORT + 1)")
        ->check(CLI::Range(0, 65535));
    cli.add_option("--complete-count", o.completeCount,
                   "the profiles have finished all thirteen stages this many times before the match")
        ->check(CLI::NonNegativeNumber);
    int inARow = 0;
    cli.add_option("--stages", inARow,
                   "one player through the lobby: this many matches in a row on one profile, each confirmed")
        ->check(CLI::PositiveNumber);
    CLI11_PARSE(cli, argc, argv);
    for (size_t at = 0; !kinds.empty() && at <= kinds.size();) {
        size_t comma = kinds.find(',', at);
        if (comma == std::string::npos) comma = kinds.size();
        const std::string name = kinds.substr(at, comma - at);
        const int kind = KindOf(name);
        if (kind < 0) {
            std::fprintf(stderr, "--kinds: unknown character kind \"%s\"\n", name.c_str());
            return 2;
        }
        o.kinds.push_back(kind);
        at = comma + 1;
    }
    if (int(o.kinds.size()) > o.players) {
        std::fprintf(stderr, "--kinds names %zu kinds for %d players\n", o.kinds.size(), o.players);
        return 2;
    }
    o.versus = mode == "versus";
    o.stopWhenDecided = !fullTime;
    if (o.stage != "random" && o.stage != "lobby") {
        bool ok = o.stage.rfind("Level", 0) == 0;
        int n = ok ? std::atoi(o.stage.c_str() + 5) : 0;
        if (!ok || n < 1 || n > 13 || o.stage != "Level" + std::to_string(n)) {
            std::fprintf(stderr, "--stage must be lobby, Level1 .. Level13 or random\n");
            return 2;
        }
    }
    if (inARow > 0) {
        if (o.players != 1 || o.stage != "lobby") {
            std::fprintf(stderr, "--stages needs --players 1 and --stage lobby\n");
            return 2;
        }
        const kelvane::sim::RowResult row = kelvane::sim::RunInARow(o, inARow, Run);
        if (!row.error.empty()) std::fprintf(stderr, "kelvane-sim: %s\n", row.error.c_str());
        std::printf("%s\n", row.ToJson().c_str());
        return row.error.empty() ? 0 : 1;
    }
    kelvane::sim::SimResult r = Run(o);
    if (!r.error.empty()) std::fprintf(stderr, "kelvane-sim: %s\n", r.error.c_str());
    std::printf("%s\n", r.ToJson().c_str());
    return r.error.empty() ? 0 : 1;
}
