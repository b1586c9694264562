<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <source>联系我们：点击“软件更新”访问主页，欢迎提出意见和建议</source>
        <translation>Contact us: click “Update” for our home page. Feedback welcome</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>软件更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>页面</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>澜溪通号</source>
        <translation>Card no.</translation>
    </message>
    <message>
        <source>查询结果</source>
        <translation>Query results</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>清空查询结果</source>
        <translation>Clear the query results</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>查询服务说明</source>
        <translation>Notice about the query service</translation>
    </message>
    <message>
        <source>温馨提示：
1.本查询服务提供的结果仅供参考，如对查询结果有
疑问，请与澜溪通公司客户服务部联系。
2.持卡人可在地铁车站的自助查询终端上查询最近10
笔交易记录，在公交车载收费机上查询最近1笔交易。
3.免责声明：澜溪通卡为不记名卡，持卡人应妥善保
管和使用。本公司对本便民服务不作任何明示或默示
的保证。除司法、行政机关因公务需要外，任何单位
和个人不得将本服务所提供的数据用作证据或用于商
业用途。因持卡人保管不善而造成的损失，本公司不
承担责任。第三方因依赖本服务所提供的信息而造成
的损失由使用者自行承担，本公司不承担任何法律责任。
4.本服务所提供数据的解释权归澜溪通公司所有。
</source>
        <translation>Please note:
1. The results of this query service are for
reference only. If you have questions about a result,
please contact Lanxitong&apos;s customer service.
2. Cardholders can see their last 10 transactions at
the self-service terminals in metro stations, and
their last transaction on the fare machines on buses.
3. Disclaimer: Lanxitong cards are not registered to
their holders, who should keep and use them with
care. The company gives no warranty, express or
implied, for this convenience service. No
organisation or person may use the data provided by
this service as evidence or for commercial purposes,
except judicial and administrative authorities on
official business. The company is not liable for
losses caused by a cardholder&apos;s failure to keep the
card safe. Losses of third parties who rely on the
information provided by this service are borne by
the user; the company accepts no legal liability for
them.
4. The right to interpret the data provided by this
service belongs to the Lanxitong company.
</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>主页地址</source>
        <translation>Home page address</translation>
    </message>
</context>
<context>
    <name>StatusTexts</name>
    <message>
        <source>正在查询 %1…</source>
        <translation>Querying %1…</translation>
    </message>
    <message>
        <source>未查到该卡的信息</source>
        <translation>No information found for this card</translation>
    </message>
    <message>
        <source>替身服务器 %1 未运行（演示版）</source>
        <translation>The stand-in server %1 is not running (demo build)</translation>
    </message>
    <message>
        <source>替身服务器 %1 未及时应答（演示版）</source>
        <translation>The stand-in server %1 timed out (demo build)</translation>
    </message>
    <message>
        <source>无法连接查询服务器 %1</source>
        <translation>Cannot connect to the query server %1</translation>
    </message>
    <message>
        <source>查询服务器 %1 未及时应答</source>
        <translation>The query server %1 did not answer in time</translation>
    </message>
    <message>
        <source>查询服务器返回错误（HTTP %1）</source>
        <translation>The query server returned an error (HTTP %1)</translation>
    </message>
    <message>
        <source>查询服务器返回错误</source>
        <translation>The query server returned an error</translation>
    </message>
    <message>
        <source>无法读取查询服务器的应答</source>
        <translation>Cannot read the query server&apos;s answer</translation>
    </message>
    <message>
        <source>内存不足，查询失败</source>
        <translation>Out of memory: the query failed</translation>
    </message>
    <message>
        <source>查询失败</source>
        <translation>The query failed</translation>
    </message>
    <message>
        <source>无法打开浏览器，请访问 %1</source>
        <translation>No web browser; visit %1</translation>
    </message>
    <message>
        <source>替身服务器 %1 未运行（演示版），请运行 %2 启动它</source>
        <translation>The stand-in server %1 is not running (demo build); start it with %2</translation>
    </message>
    <message>
        <source>替身服务器未运行（演示版），请运行 %1</source>
        <translation>The stand-in server is not running: run %1</translation>
    </message>
</context>
<context>
    <name>lanxitong::ErrorDisplay</name>
    <message>
        <source>Application Error</source>
        <translation>Application Error</translation>
    </message>
    <message>
        <source>Unknown exception</source>
        <translation>Unknown exception</translation>
    </message>
    <message>
        <source>Exception %1 in module %2.
%3</source>
        <translation>Exception %1 in module %2.
%3</translation>
    </message>
</context>
<context>
    <name>lanxitong::MainWindow</name>
    <message>
        <source>%1%2</source>
        <comment>the window&apos;s title: the product&apos;s title, then its version</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>请输入澜溪通卡号.</source>
        <translation>Please enter a Lanxitong card number.</translation>
    </message>
</context>
<context>
    <name>lanxitong::MessageBox</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>lanxitong::Product</name>
    <message>
        <source>澜溪通卡余额查询</source>
        <translation>Lanxitong Card Balance</translation>
    </message>
</context>
<context>
    <name>lanxitong::ResultsBounds</name>
    <message>
        <source>%1（另有 %2 行未显示）</source>
        <comment>stands for lines of a result left out</comment>
        <translation>%1 (%2 more lines not shown)</translation>
    </message>
</context>
<context>
    <name>lanxitong::Style</name>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Style &apos;%1&apos; not found</source>
        <translation>Style &apos;%1&apos; not found</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Close</translation>
    </message>
</context>
</TS>
