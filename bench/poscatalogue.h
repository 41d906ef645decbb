#pragma once

#include "framework/dbo.h"
#include "labelprint/tz4selectarchitem_logic.h"

#include <QString>

#include <memory>

// A generated point-of-sale catalogue of BenchItems sale items (about
// 200,000 item rows with sizes and plans) on the test server
// (scripts/pos-catalogue), made once per benchmark run, with the
// main thread's database object connected to it and both lists loaded once.
// The database "bench_catalogue" is made afresh at each run and stays on the
// test server afterwards.
//
// Needs the test servers: source the env.sh of scripts/test-servers first.
inline constexpr int BenchItems = 165000;

struct PosCatalogue {
    QString skipReason; // empty when the catalogue is there
    TConnectionInfo info;
    std::unique_ptr<TObjList<TTz4ArchItemClass>> classes;
    std::unique_ptr<TObjList<TTz4ArchItem>> items;
};

// Made by the first call, with the application object (offscreen when no
// platform is set).
PosCatalogue& posCatalogue();
