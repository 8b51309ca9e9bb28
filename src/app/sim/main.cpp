// kelvane-sim: whole matches with computer players, headless. Prints one JSON line.
//
//   kelvane-sim --players N --mode versus|single --stage LevelK|random --seconds S --seed K
//               [--server HOST:PORT] [--data-dir D] [--confirm] [--full-time]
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
    cli.add_option("--stage", o.stage, "Level1 .. Level13, or random");
    cli.add_option("--seconds", o.seconds, "simulated seconds of play at most")->check(CLI::PositiveNumber);
    cli.add_option("--seed", o.seed, "seed of the match");
    cli.add_option("--server", o.server, "HOST:PORT of a running kelvane-server (default: in process)");
    cli.add_option("--data-dir", o.dataDir, "folder for the clients' profiles (client-K/); default: temporary");
    cli.add_option("--chase-range", o.chaseRange, "world units within which a bot chases (default 3.5)");
    cli.add_flag("--confirm", o.confirm, "press the win or lose screen's confirm control at the end");
    cli.add_flag("--full-time", fullTime, "play all the seconds even when every client is decided");
    CLI11_PARSE(cli, argc, argv);
    o.versus = mode == "versus";
    o.stopWhenDecided = !fullTime;
    if (o.stage != "random") {
        bool ok = o.stage.rfind("Level", 0) == 0;
        int n = ok ? std::atoi(o.stage.c_str() + 5) : 0;
        if (!ok || n < 1 || n > 13 || o.stage != "Level" + std::to_string(n)) {
            std::fprintf(stderr, "--stage must be Level1 .. Level13 or random\n");
            return 2;
        }
    }
    kelvane::sim::SimResult r = kelvane::sim::RunSimulation(o);
    std::printf("%s\n", r.ToJson().c_str());
    return r.error.empty() ? 0 : 1;
}
