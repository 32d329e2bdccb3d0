#!/usr/bin/env python3
"""Writes a connection register of N rows in the form the format's writer uses."""
import sys

def main():
    path, rows = sys.argv[1], int(sys.argv[2])
    programs = ["RARIROROR ER", "DEZURIREV OZ", "ZURUZAVIR UV"]
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<FDBS Version="15">\n  <Manager UpdatesRegistry="True">\n'
                '    <TableList>\n      <Table Name="CONC0000" SourceName="unv.&quot;CONC0000&quot;" SourceID="1">\n'
                '        <ColumnList>\n')
        for name, kind, size in [("id", "Int32", 0), ("ip", "AnsiString", 15), ("sys", "AnsiString", 20),
                                 ("sexe", "AnsiString", 250), ("opc", "AnsiString", 10)]:
            size_attr = f' Size="{size}"' if size else ""
            f.write(f'          <Column Name="{name}" SourceName="{name}" DataType="{kind}"{size_attr} '
                    f'Searchable="True" AllowNull="True" Base="True" OAllowNull="True" OInUpdate="True" '
                    f'OInWhere="True" OriginColName="{name}"/>\n')
        f.write('        </ColumnList>\n        <ConstraintList/>\n        <ViewList/>\n        <RowList>\n')
        for i in range(rows):
            host = i // 3
            ip = f"10.{host // 65536 % 256}.{host // 256 % 256}.{host % 256}"
            sys_name = programs[i % 3]
            sexe = f"C:\\Produkcja\\Stanowisko{host}\\Program{i % 3}.exe"
            f.write(f'          <Row RowID="{i}">\n            <Original id="{51359 + i}" ip="{ip}" '
                    f'sys="{sys_name}" sexe="{sexe}" opc="CONNECT"/>\n          </Row>\n')
        f.write('        </RowList>\n      </Table>\n    </TableList>\n    <RelationList/>\n'
                '    <UpdatesJournal SavePoint="0">\n      <Changes/>\n    </UpdatesJournal>\n  </Manager>\n</FDBS>\n')

if __name__ == "__main__":
    main()
