/*
 * Sends one echo request to each searchable host of a "prefix%d" subnet text, so that the
 * neighbour table fills before a network search. PingSweepAddresses builds the candidate addresses
 * 1..254 and filters them. PingSweep walks the same numbers under a progress window and a
 * deadline, skips those the filter dropped, and counts the requests sent and the replies taken.
 */
#include "device_link/PingSweep.h"

#include "common/Logger.h"
#include "common/ProgressInfo.h"
#include "device_link/MonotonicClock.h"

QStringList PingSweepAddresses(const QString& SubnetText, const std::vector<TIPv4Subnet>& Subnets)
{
    if (!SubnetText.endsWith(QLatin1String("%d")))
        return {};
    const QString prefix = SubnetText.left(SubnetText.size() - 2);
    QStringList candidates;
    for (int n = 1; n <= 254; ++n)
        candidates << prefix + QString::number(n);
    return SearchableAddresses(candidates, Subnets, 254);
}

TPingSweepResult PingSweep(const QString& SubnetText, const std::vector<TIPv4Subnet>& Subnets,
                           const QString& ProgressText, IEchoSender& Sender, int TimeLimitMs)
{
    TPingSweepResult result;
    if (!SubnetText.endsWith(QLatin1String("%d")))
        return result;
    if (!Sender.Available()) {
        WriteLog(QStringLiteral("ICMP echo sweep skipped (%1); the neighbour table is searched as it is")
                     .arg(Sender.Unavailable()));
        return result;
    }
    // Set before the loop, so it stays true even when no address is allowed.
    result.Available = true;
    const QStringList allowed = PingSweepAddresses(SubnetText, Subnets);
    const QString prefix = SubnetText.left(SubnetText.size() - 2);
    TProgressInfoGuard hide;
    ShowProgressInfoDetectingDevice();
    TProgressInfo* progress = ProgressInfoForm();
    if (progress) {
        progress->SetMainText(ProgressText);
        progress->SetMin(1);
        progress->SetMax(254);
    }
    // The deadline is checked before each request, so a time limit of 0 sends nothing and sets
    // TimedOut at n=1.
    const int64_t deadline = MonotonicMilliseconds() + TimeLimitMs;
    for (int n = 1; n <= 254; ++n) {
        if (progress)
            progress->SetPosition(n);
        if (MonotonicMilliseconds() >= deadline) {
            result.TimedOut = true;
            break;
        }
        const QString address = prefix + QString::number(n);
        uint32_t a = 0;
        if (!allowed.contains(address) || !ParseIPv4(address, a))
            continue;
        if (Sender.Send(a, uint16_t(n)))
            ++result.Sent;
        // Replies are taken after every allowed address, whether or not its request was sent.
        result.Replies += Sender.TakeReplies(PingSweepReceiveTimeout);
    }
    return result;
}
