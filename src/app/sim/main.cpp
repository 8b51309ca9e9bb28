// kelvane-sim: whole matches with computer players, headless. Prints one JSON line.
//
//   kelvane-sim --players N --mode versus|single --stage lobby|LevelK|random --seconds S --seed K
//               [--server HOST:PORT] [--data-dir D] [--confirm] [--full-time] [--chase-range R]
//               [--surrender-after S]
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
// --surrender-after S (through the lobby): the last client gives up with the back key after S
//   seconds of play, so the match is decided in a known time whatever the fight would do.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "app/sim/Simulation.h"

int main(int argc, char** argv) {
    kelvane::sim::SimOptions o;
    std::string mode = "versus";
    bool fullTime = false;
    CLI::App cli{"Kelvane headless matches with computer players"};
    cli.add_option("--players", o.players, "number of clients, 1 to 6")->check(CLI::Range(1, 6));
    cli.add_option("--mode", mode, "versus (two sides) or single (one side against the stage)")
        ->check(CLI::IsMember({"versus", "single"}));
    cli.add_option("--stage", o.stage, "lobby (the lobby picks; default), Level1 .. Level13, or random");
    cli.add_option("--seconds", o.seconds, "simulated seconds of play at most")->check(CLI::PositiveNumber);
    cli.add_option("--seed", o.seed, "seed of the match");
    cli.add_option("--server", o.server, "HOST:PORT of a running kelvane-server (default: in process)");
    cli.add_option("--data-dir", o.dataDir, "folder for the clients' profiles (client-K/); default: temporary");
    cli.add_option("--chase-range", o.chaseRange, "world units within which a bot chases (default: the bot's own, 7)");
    cli.add_flag("--confirm", o.confirm, "press the win or lose screen's confirm control at the end");
    cli.add_option("--surrender-after", o.surrenderAfter, "through the lobby: the last client gives up after S seconds")
        ->check(CLI::NonNegativeNumber);
    cli.add_flag("--full-time", fullTime, "play all the seconds even when every client is decided");
    CLI11_PARSE(cli, argc, argv);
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
    kelvane::sim::SimResult r = kelvane::sim::RunSimulation(o);
    std::printf("%s\n", r.ToJson().c_str());
    return r.error.empty() ? 0 : 1;
}
