// Round trip of the label data set through the data packet: write the packet
// of N records and read it back into a data set.
//
// Targets: 100,000 records in under 100 ms, and linear cost (the time per
// record at 100,000 within 1.2x of that at 1,000).
#include "platform/datapacket.h"

#include <benchmark/benchmark.h>

namespace {

plat::DataSet labelDataSet(int records) {
    using plat::FieldType;
    plat::DataSet ds;
    for (const char* name : {"编号", "名称", "英文名称", "其他名称", "规格", "条码"}) {
        ds.addFieldDef(QString::fromUtf8(name), FieldType::String, 200);
    }
    ds.addFieldDef(QStringLiteral("标准价格"), FieldType::Currency);
    ds.addFieldDef(QStringLiteral("销售价格"), FieldType::Currency);
    ds.addFieldDef(QStringLiteral("备注"), FieldType::String, 200);
    ds.createDataSet();
    ds.reserve(records);
    for (int i = 0; i < records; ++i) {
        ds.appendRecord({QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0')),
                         QStringLiteral("宫保鸡丁(大份)%1").arg(i % 97),
                         QStringLiteral("Kung Pao Chicken"), QStringLiteral("招牌菜"),
                         QStringLiteral("大份"),
                         QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')),
                         plat::Currency{285000}, plat::Currency{258000}, QString()});
    }
    return ds;
}

void BM_DataPacketRoundTrip(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const plat::DataSet ds = labelDataSet(records);
    for (auto _ : state) {
        const QByteArray packet = plat::writeDataPacket(ds);
        auto back = plat::readDataPacket(packet);
        benchmark::DoNotOptimize(back->recordCount());
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["ns_per_record"] = benchmark::Counter(
        static_cast<double>(records),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_DataPacketRoundTrip)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
